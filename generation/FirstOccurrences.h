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
// space: deleting it gave the word without its spaces, and a letter in its
// place gave that word with the letter inserted there. When the alphabet
// holds the space, the round without spaces can put one back: with one
// space, inserting it where it stood gives the word itself, inserting it
// elsewhere in the run beside that place an exchange of the space, and
// putting it in place of a neighbour of that place a deletion of the
// neighbour; with two spaces, inserting one where either stood gives a
// deletion of the other.

#include "MisspellList.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace typonaut {

// The first entry of a word's list that is the word itself: a letter put
// in its own place, else two equal characters exchanged. `letterAt(i)`
// gives the character at position i (from 0) when the alphabet holds it,
// else 0; `at(i)` a value that is equal for equal characters.
template <typename LetterAt, typename At>
std::optional<Origin> FirstSelfEntry(std::size_t n, Round round, LetterAt letterAt, At at)
{
    for (std::size_t p = 0; p < n; ++p) {
        if (const char32_t c = letterAt(p))
            return Origin{round, Series::Substitution, p + 1, 0, c};
    }
    // For each position from the end, the next one with the same character.
    std::map<decltype(at(0)), std::size_t> later;
    std::optional<Origin> first;
    for (std::size_t i = n; i-- > 0;) {
        if (const auto found = later.find(at(i)); found != later.end())
            first = Origin{round, Series::Exchange, i + 1, found->second + 1};
        later[at(i)] = i;
    }
    return first;
}

namespace detail {

// How many spaces, and where the first two stand (from 1).
struct SpaceFacts {
    std::size_t count = 0;
    std::size_t at[2] = {};
};

template <typename Unit>
SpaceFacts SpacesOf(const PositionedWord<Unit> &word)
{
    SpaceFacts facts;
    const bool oneUnitEach = word.oneUnitEach();
    for (std::size_t p = 0; p < word.size(); ++p) {
        if (oneUnitEach ? word.text()[p] == Unit(' ') : word.isSpace(p)) {
            if (facts.count < 2)
                facts.at[facts.count] = p + 1;
            ++facts.count;
        }
    }
    return facts;
}

} // namespace detail

template <typename Unit>
class FirstOccurrences
{
public:
    explicit FirstOccurrences(const PositionedWord<Unit> &word, const Letters<Unit> &letters = Letters<Unit>::AToZ())
        : word_(word, Round::Word, letters), spaces_(detail::SpacesOf(word))
    {
        // Only a word with spaces has a round without them.
        if (spaces_.count > 0)
            noSpace_.emplace(word.noSpace(), Round::NoSpace, letters);
    }

    bool isFirst(const Origin &o) const
    {
        const bool noSpace = o.round == Round::NoSpace;
        const RoundFacts &f = noSpace ? *noSpace_ : word_;
        switch (o.series) {
        case Series::Deletion:
            return o.p == 1 || f.word.at(o.p - 2) != f.word.at(o.p - 1);
        case Series::Substitution:
            if (noSpace && SpacePutIn(o) && spaces_.count == 1)
                return o.p + 1 != spaces_.at[0] && o.p != spaces_.at[0];
            if (!f.isLetter(o.p, o.letter))
                return true;
            return isFirstSelf(o, f, noSpace);
        case Series::Exchange:
            if (f.word.at(o.p - 1) != f.word.at(o.q - 1))
                return true;
            return isFirstSelf(o, f, noSpace);
        case Series::Insertion:
            if (o.p > 1 && f.isLetter(o.p - 1, o.letter))
                return false;
            if (!noSpace)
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

    static bool SpacePutIn(const Origin &o) { return o.letter == U' '; }

    // `o` gives the word itself: is it the first such entry?
    bool isFirstSelf(const Origin &o, const RoundFacts &f, bool noSpace) const
    {
        if (noSpace && spaces_.count == 1)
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
            return noSpace_->allSame(from, to) && (space || from > to || noSpace_->isLetter(from, o.letter));
        };
        if (o.p <= s)
            return all(o.p, s - 1);
        return all(s, o.p - 1);
    }

    RoundFacts word_;
    std::optional<RoundFacts> noSpace_;
    detail::SpaceFacts spaces_;
};

// How many entries of each round and series are the first with their
// text: what isFirst says of the whole list, counted from the word by the
// same rules, so in time linear in the word (n log n with characters of
// several units), where the list has n^2 entries.
struct FirstCounts {
    std::uint64_t of[2][4] = {}; // by round, then series
    std::uint64_t total() const
    {
        std::uint64_t sum = 0;
        for (const auto &round : of) {
            for (std::uint64_t count : round)
                sum += count;
        }
        return sum;
    }
};

namespace detail {

// What one round's counts need of its word.
struct RoundShape {
    std::uint64_t n = 0;
    std::uint64_t runs = 0;       // of equal characters
    std::uint64_t letters = 0;    // positions whose character the alphabet holds
    std::uint64_t equalPairs = 0; // pairs of positions with one character
};

template <typename Unit>
RoundShape ShapeOf(const PositionedWord<Unit> &w, const Letters<Unit> &letters)
{
    using View = std::basic_string_view<Unit>;
    RoundShape shape;
    shape.n = w.size();
    if (w.oneUnitEach() && w.size() <= 64) {
        // A short word's units as they are: most words are short, and a
        // view and a look-up a position cost more than the rest.
        const View t = w.text();
        std::uint8_t seen[256] = {}; // bytes: at most 64 of each
        for (std::size_t p = 0; p < t.size(); ++p) {
            const Unit u = t[p];
            shape.runs += p == 0 || t[p - 1] != u ? 1 : 0;
            const bool letter = letters.isAToZ() ? u >= Unit('a') && u <= Unit('z') : letters.find(t.substr(p, 1)) != 0;
            shape.letters += letter ? 1 : 0;
            if constexpr (sizeof(Unit) == 1) {
                shape.equalPairs += seen[static_cast<unsigned char>(u)]++;
            } else {
                for (std::size_t q = 0; q < p; ++q)
                    shape.equalPairs += t[q] == u ? 1 : 0;
            }
        }
        return shape;
    }
    for (std::size_t p = 0; p < w.size(); ++p) {
        const View c = w.at(p);
        shape.runs += p == 0 || w.at(p - 1) != c ? 1 : 0;
        const bool letter =
            letters.isAToZ() ? c.size() == 1 && c[0] >= Unit('a') && c[0] <= Unit('z') : letters.find(c) != 0;
        shape.letters += letter ? 1 : 0;
    }
    if constexpr (sizeof(Unit) == 1) {
        if (w.oneUnitEach()) {
            std::uint64_t seen[256] = {};
            for (Unit u : w.text())
                shape.equalPairs += seen[static_cast<unsigned char>(u)]++;
            return shape;
        }
    }
    std::vector<View> characters;
    characters.reserve(w.size());
    for (std::size_t p = 0; p < w.size(); ++p)
        characters.push_back(w.at(p));
    std::sort(characters.begin(), characters.end());
    for (std::size_t i = 0, j; i < characters.size(); i = j) {
        for (j = i + 1; j < characters.size() && characters[j] == characters[i];)
            ++j;
        shape.equalPairs += std::uint64_t(j - i) * (j - i - 1) / 2;
    }
    return shape;
}

} // namespace detail

template <typename Unit>
FirstCounts CountFirstOccurrences(const PositionedWord<Unit> &word,
                                  const Letters<Unit> &letters = Letters<Unit>::AToZ())
{
    using View = std::basic_string_view<Unit>;
    static constexpr Unit space[1] = {Unit(' ')};
    const std::uint64_t k = letters.size();
    const std::uint64_t spaceIn = letters.isAToZ() || letters.find(View(space, 1)) == 0 ? 0 : 1;
    FirstCounts counts;
    // A round by the rules that hold within it: one deletion a run, every
    // letter put in but the character already there (and beside a run of
    // it), and of the entries that give the word itself only the first,
    // which is a substitution when any character is a letter.
    const auto round = [&](const detail::RoundShape &r, std::uint64_t(&of)[4], bool selfFirst) {
        const bool substitution = r.letters > 0, exchange = !substitution && r.equalPairs > 0;
        of[int(Series::Deletion)] = r.runs;
        of[int(Series::Substitution)] = r.n * k - r.letters + (selfFirst && substitution ? 1 : 0);
        of[int(Series::Insertion)] = (r.n + 1) * k - r.letters;
        of[int(Series::Exchange)] = r.n * (r.n - 1) / 2 - r.equalPairs + (selfFirst && exchange ? 1 : 0);
    };
    auto &ofWord = counts.of[int(Round::Word)];
    auto &ofNoSpace = counts.of[int(Round::NoSpace)];
    round(detail::ShapeOf(word, letters), ofWord, true);
    const detail::SpaceFacts spaces = detail::SpacesOf(word);
    const std::uint64_t count = spaces.count;
    if (count == 0)
        return counts;
    const PositionedWord<Unit> noSpace = word.noSpace();
    // With one space, deleting it gave the word without its spaces, so none
    // of the entries that give that word is first.
    round(detail::ShapeOf(noSpace, letters), ofNoSpace, count != 1);
    if (count == 1) {
        const std::size_t s = spaces.at[0] - 1; // from 0
        const std::uint64_t n = noSpace.size();
        // A letter in the place of the space: one insertion of each that
        // the run rule leaves gives it.
        ofNoSpace[int(Series::Insertion)] -= k - spaceIn;
        if (spaceIn) {
            // The space put in beside the place where it stood gives a
            // deletion of that neighbour.
            ofNoSpace[int(Series::Substitution)] -= (s >= 1 ? 1 : 0) + (s < n ? 1 : 0);
            // The space put back where it stood, or anywhere in the runs
            // on either side, gives the word itself or an exchange of it.
            std::uint64_t before = 0, after = 0;
            while (before < s && noSpace.at(s - 1 - before) == noSpace.at(s - 1))
                ++before;
            while (s + after < n && noSpace.at(s + after) == noSpace.at(s))
                ++after;
            ofNoSpace[int(Series::Insertion)] -= before + 1 + after;
        }
    } else if (count == 2 && spaceIn) {
        // The space put in where either stood gives a deletion of the
        // other: one place when they stand side by side.
        ofNoSpace[int(Series::Insertion)] -= spaces.at[1] == spaces.at[0] + 1 ? 1 : 2;
    }
    return counts;
}

} // namespace typonaut
