#pragma once

// Words in the encodings that the window and the command line hold, one
// character a position; and, for matching, characters as numbers.

#include "Letters.h"
#include "PositionedWord.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace typonaut {

// A surrogate pair is one position; a surrogate without its partner is no
// character, and stands as U+FFFD.
PositionedWord<char16_t> Utf16Word(std::u16string_view text);

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF);
// nothing for any other bytes.
std::optional<PositionedWord<char>> Utf8Word(std::string_view bytes);

// Only ASCII: in UTF-8 a byte a character, nothing to decode.
inline bool IsAscii(std::string_view text)
{
    unsigned char any = 0;
    for (char c : text)
        any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

// Length of the strict UTF-8 sequence that `bytes` begins with; 0 when it
// begins with none (or is empty).
std::size_t Utf8SequenceLength(std::string_view bytes);

// Characters in strict UTF-8; nothing for any other bytes.
std::optional<std::size_t> Utf8Length(std::string_view bytes);

// A code point (not a surrogate) in UTF-8 and in UTF-16.
void AppendUtf8(char32_t c, std::string &out);
void AppendUtf16(char32_t c, std::u16string &out);

// An alphabet's code points in each encoding of words. With ByteLetters
// each stands for the byte of its value, so none may be above U+00FF.
Letters<char> Utf8Letters(std::u32string_view characters);
Letters<char> ByteLetters(std::u32string_view characters);
Letters<char16_t> Utf16Letters(std::u32string_view characters);
Letters<char32_t> Utf32Letters(std::u32string_view characters);

// Characters as numbers, one a position: the bytes of each character
// packed into one value.
using Characters = std::vector<std::uint32_t>;
using CharactersView = std::span<const std::uint32_t>;

// The characters of strict UTF-8 text, or of bytes one a position; false
// for bytes that are not strict UTF-8.
bool ToCharacters(std::string_view text, bool bytes, Characters &out);

// An alphabet as characters of ToCharacters, each with its code point.
class PackedLetters
{
public:
    // a..z.
    PackedLetters();
    // With `bytes` each code point, at most U+00FF, stands for the byte of
    // its value; else for its UTF-8.
    PackedLetters(std::u32string_view letters, bool bytes);

    // The code point that `c` is, when the alphabet holds it; else 0.
    char32_t find(std::uint32_t c) const
    {
        if (c < Low)
            return low_[c];
        const auto at = std::lower_bound(high_.begin(), high_.end(), std::pair(c, char32_t(0)));
        return at != high_.end() && at->first == c ? at->second : 0;
    }

private:
    static constexpr std::uint32_t Low = 256;
    char32_t low_[Low] = {};
    std::vector<std::pair<std::uint32_t, char32_t>> high_; // sorted
};

} // namespace typonaut
