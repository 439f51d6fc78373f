#pragma once

// Whether an entry of a word's list is the first with its text, decided
// from the word alone: a list can hold millions of entries, its word only
// a few thousand characters.
//
// Entries of different lengths never meet, and within one round:
// - deleting any character of a run of equal ones gives the same text;
// - so does inserting a letter anywhere beside a run of that letter;
// - a substitution or an exchange repeats only when it gives the word
//   itself (a letter put in its own place, two equal characters
//   exchanged): any other changes the word in its own one or two places.
// The round without spaces repeats the first only when the word has one
// space: deleting it gave the word without spaces, and a letter in its
// place gave that word with the letter inserted there.

#include "MisspellList.h"

#include <optional>
#include <vector>

namespace typonaut {

template <typename Unit>
class FirstOccurrences
{
public:
    explicit FirstOccurrences(const PositionedWord<Unit> &word)
        : word_(word, Round::Word), compact_(word.withoutSpaces(), Round::NoSpace), soleSpace_(SoleSpace(word))
    {
    }

    bool isFirst(const Origin &o) const
    {
        const bool second = o.round == Round::NoSpace;
        const RoundFacts &f = second ? compact_ : word_;
        switch (o.series) {
        case Series::Deletion:
            return o.p == 1 || f.word.at(o.p - 2) != f.word.at(o.p - 1);
        case Series::Substitution:
            if (!f.isLetter(o.p, o.letter))
                return true;
            return isFirstSelf(o, f, second);
        case Series::Exchange:
            if (f.word.at(o.p - 1) != f.word.at(o.q - 1))
                return true;
            return isFirstSelf(o, f, second);
        case Series::Insertion:
            if (o.p > 1 && f.isLetter(o.p - 1, o.letter))
                return false;
            return !(second && soleSpace_ && sameAsLetterInTheSpace(o));
        }
        return true;
    }

private:
    struct RoundFacts {
        RoundFacts(PositionedWord<Unit> w, Round round) : word(std::move(w)), runEnd(word.size())
        {
            const std::size_t n = word.size();
            for (std::size_t i = n; i-- > 0;)
                runEnd[i] = (i + 1 < n && word.at(i) == word.at(i + 1)) ? runEnd[i + 1] : i;
            const auto letterAt = [this](std::size_t i) {
                const auto at = word.at(i);
                return at.size() == 1 && at[0] >= Unit('a') && at[0] <= Unit('z') ? char(at[0]) : char(0);
            };
            firstSelf = FirstSelfEntry(n, round, letterAt, [this](std::size_t i) { return word.at(i); });
        }

        // The character at position p (from 1) is the letter c.
        bool isLetter(std::size_t p, char c) const
        {
            const auto at = word.at(p - 1);
            return at.size() == 1 && at[0] == Unit(c);
        }
        // Positions from..to (from 1) are all the letter c; true when empty.
        bool allLetter(std::size_t from, std::size_t to, char c) const
        {
            return from > to || (isLetter(from, c) && runEnd[from - 1] + 1 >= to);
        }

        PositionedWord<Unit> word;
        std::vector<std::size_t> runEnd; // last index of the run at each index
        std::optional<Origin> firstSelf; // of the first entry that is the word
    };

    static std::optional<std::size_t> SoleSpace(const PositionedWord<Unit> &w)
    {
        if (w.spaces() != 1)
            return std::nullopt;
        for (std::size_t p = 1; p <= w.size(); ++p) {
            if (w.isSpace(p - 1))
                return p;
        }
        return std::nullopt;
    }

    // `o` gives the word itself: is it the first such entry?
    bool isFirstSelf(const Origin &o, const RoundFacts &f, bool second) const
    {
        if (second && soleSpace_)
            return false; // deleting the space gave it
        return f.firstSelf == o;
    }

    // An insertion of the round without spaces that gives the same text as
    // putting its letter in the place of the one space.
    bool sameAsLetterInTheSpace(const Origin &o) const
    {
        const std::size_t s = *soleSpace_;
        if (o.p <= s)
            return compact_.allLetter(o.p, s - 1, o.letter);
        return compact_.allLetter(s, o.p - 1, o.letter);
    }

    RoundFacts word_;
    RoundFacts compact_;
    std::optional<std::size_t> soleSpace_;
};

} // namespace typonaut
