#include "KeyTable.h"

#include <algorithm>
#include <bit>

namespace typonaut {

void KeyTable::finish()
{
    // Sized for as many keys as values: no count of the keys is needed
    // first. 16 to 32 bits a key: one miss in 50 to 170 finds both of its
    // bits. About one key a bucket.
    const std::size_t size = added_.size();
    const std::size_t bits = std::max<std::size_t>(64, std::bit_ceil(size * 16));
    bits_.assign(bits / 64, 0);
    wordMask_ = bits / 64 - 1;
    const std::size_t buckets = std::bit_ceil(std::max<std::size_t>(size, 1));
    bucketMask_ = buckets - 1;
    // Each bucket's end, then each key put before it from the last added
    // back, which leaves it at its start and the keys in the order added.
    starts_.assign(buckets + 1, 0);
    for (const auto &[key, value] : added_) {
        const std::uint64_t h = hashOf(key);
        bits_[h & wordMask_] |= BitsOf(h);
        ++starts_[std::size_t(h >> 16) & bucketMask_];
    }
    std::uint32_t end = 0;
    for (std::size_t b = 0; b < buckets; ++b)
        starts_[b] = end += starts_[b];
    starts_[buckets] = end;
    keys_.resize(size);
    values_.resize(size);
    for (auto at = added_.rbegin(); at != added_.rend(); ++at) {
        const std::uint32_t i = --starts_[std::size_t(hashOf(at->first) >> 16) & bucketMask_];
        keys_[i] = at->first;
        values_[i] = at->second;
    }
    std::vector<std::pair<std::uint64_t, std::uint32_t>>().swap(added_);
}

} // namespace typonaut
