#pragma once

// Where a name first stands in a word's list, told from the two alone:
// what the matcher checks each word it finds against, exactly.

#include "Encodings.h"
#include "Origin.h"

#include <cstdint>
#include <optional>

namespace typonaut {

// Where `name` first stands in the list of `word` (both rounds), if it
// stands there at all.
std::optional<Origin> FirstOrigin(CharactersView word, CharactersView name,
                                  const PackedLetters &letters = PackedLetters());

namespace matcher {

constexpr std::uint32_t Space = ' ';

bool HasSpace(CharactersView word);
Characters NoSpace(CharactersView word);

// The first of the word's round, then of the round without spaces.
std::optional<Origin> FirstInList(CharactersView word, const std::optional<CharactersView> &noSpace,
                                  CharactersView name, const PackedLetters &letters);

} // namespace matcher

} // namespace typonaut
