#pragma once

// Whether an entry of a word's list is the first with its text, decided
// from the word alone: a list can hold millions of entries, its word only
// a few thousand characters.
//
// Entries of different lengths never meet, and within one round, for any
// alphabet:
// - deleting any character of a run of equal ones gives the same text;
// - so does inserting a letter anywhere beside a run of that letter;
// - a substitution or an exchange repeats only when it gives the word
//   itself (a letter put in its own place, two equal characters
//   exchanged): any other changes the word in its own one or two places.
// The round without spaces repeats the first only when the word has one
// space: deleting it gave the word without spaces, and a letter in its
// place gave that word with the letter inserted there. When the alphabet
// holds the space, the round without spaces can put one back: with one
// space, inserting it where it stood gives the word itself, inserting it
// elsewhere in the run beside that place an exchange of the space, and
// putting it in place of a neighbour of that place a deletion of the
// neighbour; with two spaces, inserting one where either stood gives a
// deletion of the other.

#include "MisspellList.h"

#include <optional>
#include <vector>

namespace typonaut {

template <typename Unit>
class FirstOccurrences
{
public:
    explicit FirstOccurrences(const PositionedWord<Unit> &word, const Letters<Unit> &letters = Letters<Unit>::AToZ())
        : word_(word, Round::Word, letters), compact_(word.withoutSpaces(), Round::NoSpace, letters),
          spaces_(Spaces(word))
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
            if (second && SpacePutIn(o) && spaces_.count == 1)
                return o.p + 1 != spaces_.at[0] && o.p != spaces_.at[0];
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
            if (!second)
                return true;
            if (spaces_.count == 1)
                return !sameAsLetterInTheSpace(o);
            return !(spaces_.count == 2 && SpacePutIn(o) && (o.p == spaces_.at[0] || o.p + 1 == spaces_.at[1]));
        }
        return true;
    }

private:
    struct RoundFacts {
        RoundFacts(PositionedWord<Unit> w, Round round, const Letters<Unit> &letters)
            : word(std::move(w)), runEnd(word.size()), letterAt(word.size())
        {
            const std::size_t n = word.size();
            for (std::size_t i = n; i-- > 0;) {
                runEnd[i] = (i + 1 < n && word.at(i) == word.at(i + 1)) ? runEnd[i + 1] : i;
                letterAt[i] = letters.find(word.at(i));
            }
            firstSelf = FirstSelfEntry(
                n, round, [this](std::size_t i) { return letterAt[i]; }, [this](std::size_t i) { return word.at(i); });
        }

        // The character at position p (from 1) is the letter c.
        bool isLetter(std::size_t p, char32_t c) const { return letterAt[p - 1] == c; }
        // Positions from..to (from 1) are all one character; true when empty.
        bool allSame(std::size_t from, std::size_t to) const { return from > to || runEnd[from - 1] + 1 >= to; }

        PositionedWord<Unit> word;
        std::vector<std::size_t> runEnd; // last index of the run at each index
        std::vector<char32_t> letterAt;  // the letter at each index, or 0
        std::optional<Origin> firstSelf; // of the first entry that is the word
    };

    // How many spaces, and where the first two stand (from 1).
    struct SpaceFacts {
        std::size_t count = 0;
        std::size_t at[2] = {};
    };

    static SpaceFacts Spaces(const PositionedWord<Unit> &w)
    {
        SpaceFacts facts;
        for (std::size_t p = 1; p <= w.size(); ++p) {
            if (w.isSpace(p - 1)) {
                if (facts.count < 2)
                    facts.at[facts.count] = p;
                ++facts.count;
            }
        }
        return facts;
    }

    static bool SpacePutIn(const Origin &o) { return o.letter == U' '; }

    // `o` gives the word itself: is it the first such entry?
    bool isFirstSelf(const Origin &o, const RoundFacts &f, bool second) const
    {
        if (second && spaces_.count == 1)
            return false; // deleting the space gave it
        return f.firstSelf == o;
    }

    // An insertion of the round without spaces of a word with one space
    // that gives the same text as putting its letter in the place of the
    // space, or, for the space, as moving the space there.
    bool sameAsLetterInTheSpace(const Origin &o) const
    {
        const std::size_t s = spaces_.at[0];
        const bool space = SpacePutIn(o);
        const auto all = [&](std::size_t from, std::size_t to) {
            return compact_.allSame(from, to) && (space || from > to || compact_.isLetter(from, o.letter));
        };
        if (o.p <= s)
            return all(o.p, s - 1);
        return all(s, o.p - 1);
    }

    RoundFacts word_;
    RoundFacts compact_;
    SpaceFacts spaces_;
};

} // namespace typonaut
