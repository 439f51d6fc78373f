#pragma once

// Where an entry of a word's list comes from: its round, its series and
// the positions and letter of its one edit.

#include <cstddef>

namespace typonaut {

enum class Round { Word, NoSpace };
enum class Series { Deletion, Substitution, Insertion, Exchange };

// Positions count from 1; q is set only for an exchange and the letter,
// a code point of the alphabet, only for a substitution or an insertion.
struct Origin {
    Round round = Round::Word;
    Series series = Series::Deletion;
    std::size_t p = 0;
    std::size_t q = 0;
    char32_t letter = 0;

    friend bool operator==(const Origin &, const Origin &) = default;
};

} // namespace typonaut
