#pragma once

// The names that labelled output gives an entry's round and series:
// an interface, which the command line's records and the Python module's
// share.

#include "Origin.h"

namespace typonaut {

constexpr const char *RoundName(Round round)
{
    return round == Round::Word ? "word" : "nospace";
}

constexpr const char *SeriesName(Series series)
{
    switch (series) {
    case Series::Deletion:
        return "deletion";
    case Series::Substitution:
        return "substitution";
    case Series::Insertion:
        return "insertion";
    case Series::Exchange:
        break;
    }
    return "exchange";
}

} // namespace typonaut
