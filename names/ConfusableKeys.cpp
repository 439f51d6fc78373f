/*
 * Turns a text into a key that lookalikes share. The constructor sends each ASCII character
 * through skeletonKey() once and keeps the short ASCII results. key() joins those, and hands the
 * whole text to skeletonKey() at the first character that has none.
 */
#include "ConfusableKeys.h"

#include "Encodings.h"

#include <unicode/uspoof.h>

#include <algorithm>

namespace typonaut {

ConfusableKeys::ConfusableKeys()
{
    UErrorCode status = U_ZERO_ERROR;
    spoof_ = uspoof_open(&status);
    icu::Check(status, "confusables");
    for (std::size_t c = 0; c < asciiKey_.size(); ++c) {
        const char character = char(c);
        std::string key;
        skeletonKey(std::string_view(&character, 1), key);
        AsciiKey &entry = asciiKey_[c];
        entry.known = IsAscii(key) && key.size() <= sizeof entry.text;
        if (entry.known) {
            std::copy(key.begin(), key.end(), entry.text);
            entry.size = std::uint8_t(key.size());
        }
    }
}

ConfusableKeys::~ConfusableKeys()
{
    uspoof_close(spoof_);
}

void ConfusableKeys::skeletonKey(std::string_view text, std::string &out) const
{
    std::string folded, skeleton;
    folding_.fold(text, folded);
    icu::IntoString(skeleton, folded.size() * 2, [&](char *dest, int32_t capacity, UErrorCode *status) {
        return uspoof_getSkeletonUTF8(spoof_, 0, folded.data(), int32_t(folded.size()), dest, capacity, status);
    });
    folding_.fold(skeleton, out);
}

void ConfusableKeys::key(std::string_view form, std::string &out) const
{
    // `form` must not be a view of `out`, which is overwritten from here on.
    out.clear();
    // An entry has at most four bytes, so `at` cannot run past the end.
    out.resize(form.size() * 4);
    char *at = out.data();
    for (char c : form) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 || !asciiKey_[byte].known) {
            out.clear();
            return skeletonKey(form, out);
        }
        const AsciiKey &key = asciiKey_[byte];
        // Copies all four bytes whatever the size; the next entry overwrites the surplus, and the
        // last resize cuts it off.
        std::copy(key.text, key.text + 4, at);
        at += key.size;
    }
    out.resize(std::size_t(at - out.data()));
}

} // namespace typonaut
