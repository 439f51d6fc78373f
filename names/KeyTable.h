#pragma once

// Values by 64-bit keys, for lookups that mostly find nothing: two bits a
// key in one word of a small array answer most of them from one line of
// the cache, and the keys, in buckets by their hash, the rest.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace typonaut {

class KeyTable
{
public:
    // Keys as random as a hash's (sums of hashes) are used as they are;
    // others are mixed first.
    enum class Keys { Plain, Random };
    explicit KeyTable(Keys keys = Keys::Plain) : random_(keys == Keys::Random) {}

    void add(std::uint64_t key, std::uint32_t value) { added_.emplace_back(key, value); }
    void reserve(std::size_t values) { added_.reserve(values); }
    // After the last add, before the first find.
    void finish();
    bool empty() const { return values_.empty(); }

    // Each value of `key`, in the order added.
    template <class Found>
    void find(std::uint64_t key, Found &&found) const
    {
        const std::uint64_t h = hashOf(key);
        if ((bits_[h & wordMask_] & BitsOf(h)) != BitsOf(h))
            return;
        const std::size_t bucket = std::size_t(h >> 16) & bucketMask_;
        for (std::uint32_t i = starts_[bucket], end = starts_[bucket + 1]; i < end; ++i) {
            if (keys_[i] == key)
                found(values_[i]);
        }
    }

private:
    // A key's two bits, in the word its low bits choose.
    static std::uint64_t BitsOf(std::uint64_t h)
    {
        return std::uint64_t(1) << (h >> 52 & 63) | std::uint64_t(1) << (h >> 58);
    }
    std::uint64_t hashOf(std::uint64_t key) const
    {
        if (random_)
            return key;
        // splitmix64's finaliser.
        key = (key ^ (key >> 30)) * 0xBF58476D1CE4E5B9ull;
        key = (key ^ (key >> 27)) * 0x94D049BB133111EBull;
        return key ^ (key >> 31);
    }
    bool random_;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> added_;
    // Bucket b's keys and values are [starts_[b], starts_[b + 1]).
    std::vector<std::uint32_t> starts_ = std::vector<std::uint32_t>(2, 0);
    std::vector<std::uint64_t> keys_;
    std::vector<std::uint32_t> values_;
    std::vector<std::uint64_t> bits_ = std::vector<std::uint64_t>(1);
    std::uint64_t wordMask_ = 0;
    std::size_t bucketMask_ = 0;
};

} // namespace typonaut
