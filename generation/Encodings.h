#pragma once

// Words in the encodings that the window and the command line hold, one
// character a position.

#include "MisspellList.h"

#include <optional>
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

} // namespace typonaut
