#pragma once

// Values by 64-bit keys, for lookups that mostly find nothing: two bits a
// key in one word of a small array answer most of them from one line of
// the cache, and an open table of the keys the rest.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace typonaut {

class KeyTable
{
public:
    void add(std::uint64_t key, std::uint32_t value) { added_.emplace_back(key, value); }
    // After the last add, before the first find.
    void finish();
    bool empty() const { return values_.empty(); }

    template <class Found>
    void find(std::uint64_t key, Found &&found) const
    {
        const std::uint64_t h = Mix(key);
        if ((bits_[h & wordMask_] & BitsOf(h)) != BitsOf(h))
            return;
        for (std::size_t i = std::size_t(h >> 16) & slotMask_;; i = (i + 1) & slotMask_) {
            const Slot &slot = slots_[i];
            if (slot.end == 0)
                return;
            if (slot.key == key) {
                for (std::uint32_t v = slot.begin; v < slot.end; ++v)
                    found(values_[v]);
                return;
            }
        }
    }

private:
    // A key's two bits, in the word its low bits choose.
    static std::uint64_t BitsOf(std::uint64_t h)
    {
        return std::uint64_t(1) << (h >> 52 & 63) | std::uint64_t(1) << (h >> 58);
    }
    static std::uint64_t Mix(std::uint64_t key)
    {
        // splitmix64's finaliser.
        key = (key ^ (key >> 30)) * 0xBF58476D1CE4E5B9ull;
        key = (key ^ (key >> 27)) * 0x94D049BB133111EBull;
        return key ^ (key >> 31);
    }
    // A key's values are values_[begin, end); end 0: no key.
    struct Slot {
        std::uint64_t key = 0;
        std::uint32_t begin = 0, end = 0;
    };
    std::vector<std::pair<std::uint64_t, std::uint32_t>> added_;
    std::vector<std::uint32_t> values_;
    std::vector<Slot> slots_ = std::vector<Slot>(1);
    std::vector<std::uint64_t> bits_ = std::vector<std::uint64_t>(1);
    std::uint64_t wordMask_ = 0;
    std::size_t slotMask_ = 0;
};

} // namespace typonaut
