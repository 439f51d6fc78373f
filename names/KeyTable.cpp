#include "KeyTable.h"

#include <algorithm>
#include <bit>

namespace typonaut {

void KeyTable::finish()
{
    // Sized for as many keys as values: no count of the keys is needed
    // first. 16 to 32 bits a key: one miss in 50 to 170 finds both of its
    // bits.
    const std::size_t bits = std::max<std::size_t>(64, std::bit_ceil(added_.size() * 16));
    bits_.assign(bits / 64, 0);
    wordMask_ = bits / 64 - 1;
    // At most half full, so that a miss ends soon.
    slots_.assign(std::bit_ceil(added_.size() * 2 + 1), Slot{});
    slotMask_ = slots_.size() - 1;
    const auto slotOf = [&](std::uint64_t key) -> Slot & {
        std::size_t at = std::size_t(Mix(key) >> 16) & slotMask_;
        while (slots_[at].end != 0 && slots_[at].key != key)
            at = (at + 1) & slotMask_;
        return slots_[at];
    };
    // Each key's values counted in its end, then placed from their end
    // down, in the order added.
    for (const auto &[key, value] : added_) {
        Slot &slot = slotOf(key);
        slot.key = key;
        ++slot.end;
        const std::uint64_t h = Mix(key);
        bits_[h & wordMask_] |= BitsOf(h);
    }
    std::uint32_t placed = 0;
    for (Slot &slot : slots_) {
        if (slot.end != 0) {
            placed += slot.end;
            slot.begin = slot.end = placed;
        }
    }
    values_.resize(added_.size());
    for (auto at = added_.rbegin(); at != added_.rend(); ++at)
        values_[--slotOf(at->first).begin] = at->second;
    std::vector<std::pair<std::uint64_t, std::uint32_t>>().swap(added_);
}

} // namespace typonaut
