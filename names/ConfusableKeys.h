#pragma once

// What lookalikes share: the case folding of the UTS #39 confusable
// skeleton (ICU's spoof checker) of the case folded text.

#include "IcuText.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct USpoofChecker;

namespace typonaut {

class ConfusableKeys
{
public:
    // Throws std::runtime_error when ICU cannot open its checker.
    ConfusableKeys();
    ~ConfusableKeys();
    ConfusableKeys(const ConfusableKeys &) = delete;
    ConfusableKeys &operator=(const ConfusableKeys &) = delete;

    void key(std::string_view form, std::string &out) const;

private:
    void skeletonKey(std::string_view text, std::string &out) const;

    icu::Folding folding_;
    USpoofChecker *spoof_ = nullptr;
    // The key of each ASCII character, when it is ASCII too; a skeleton
    // maps each character on its own, so such text needs no call.
    // At most this long ("m" is "rn"); longer or not ASCII: no entry.
    struct AsciiKey {
        char text[4] = {};
        std::uint8_t size = 0;
        bool known = false;
    };
    std::array<AsciiKey, 128> asciiKey_;
};

} // namespace typonaut
