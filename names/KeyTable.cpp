#include "KeyTable.h"

#include <algorithm>
#include <bit>

namespace typonaut {

void KeyTable::finish()
{
    std::sort(added_.begin(), added_.end());
    added_.erase(std::unique(added_.begin(), added_.end()), added_.end());
    std::size_t keys = 0;
    for (std::size_t i = 0; i < added_.size(); ++i)
        keys += i == 0 || added_[i].first != added_[i - 1].first;
    // 16 bits a key: about one miss in 250 finds both of its bits.
    const std::size_t bits = std::max<std::size_t>(64, std::bit_ceil(keys * 16));
    bits_.assign(bits / 64, 0);
    bitMask_ = bits - 1;
    // At most half full, so that a miss ends soon.
    slots_.assign(std::bit_ceil(keys * 2 + 1), Slot{});
    slotMask_ = slots_.size() - 1;
    values_.clear();
    values_.reserve(added_.size());
    for (std::size_t i = 0; i < added_.size();) {
        const std::uint64_t key = added_[i].first;
        Slot slot{key, std::uint32_t(values_.size()), 0};
        for (; i < added_.size() && added_[i].first == key; ++i)
            values_.push_back(added_[i].second);
        slot.end = std::uint32_t(values_.size());
        const std::uint64_t h = Mix(key);
        const std::uint64_t a = h & bitMask_, b = (h >> 32) & bitMask_;
        bits_[a / 64] |= std::uint64_t(1) << (a % 64);
        bits_[b / 64] |= std::uint64_t(1) << (b % 64);
        std::size_t at = std::size_t(h >> 16) & slotMask_;
        while (slots_[at].end != 0)
            at = (at + 1) & slotMask_;
        slots_[at] = slot;
    }
    added_.clear();
    added_.shrink_to_fit();
}

} // namespace typonaut
