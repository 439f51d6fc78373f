#pragma once

// Words in the encodings that the window and the command line hold, one
// character a position.

#include "MisspellList.h"

#include <optional>
#include <string>
#include <string_view>

namespace typonaut {

// A surrogate pair is one position; a surrogate without its partner is no
// character, and stands as U+FFFD.
PositionedWord<char16_t> Utf16Word(std::u16string_view text);

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF);
// nothing for any other bytes.
std::optional<PositionedWord<char>> Utf8Word(std::string_view bytes);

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

} // namespace typonaut
