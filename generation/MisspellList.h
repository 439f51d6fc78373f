#pragma once

// A word's misspell list: every string one edit away from it, in four
// series, in this order, for a word of n positions and k letters to put
// in (a..z unless another alphabet is given):
// - deletions: the character at p taken out, for p = 1..n;
// - substitutions: at each p = 1..n, each letter in place of its character;
// - insertions: at each p = 1..n + 1, each letter put in to stand at p;
// - exchanges: the characters at p and q exchanged, for ANY two positions
//   p < q, not only neighbours.
// Then the same four series for the word without its spaces (U+0020
// only), when it has any. Entries that repeat stay; FirstOccurrences.h
// tells the first of each text.
//
// A word is a row of positions over its encoded text (PositionedWord.h),
// so that one rule serves 8-bit text, UTF-32, UTF-8 and UTF-16. An entry
// (Entry.h) is where it comes from (Origin.h: its round and series, p, q
// and the letter) and its text, spelled on demand. SpellShortList.h spells
// a short word's list without an Entry each, for the command line.

#include "Entry.h"
#include "Letters.h"
#include "Origin.h"
#include "PositionedWord.h"
#include "SpellShortList.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace typonaut {

template <typename Char>
using MisspellList = std::vector<std::basic_string<Char>>;

// Entries in one word's four series with an alphabet of k characters,
// S(n, k) = n + kn + k(n + 1) + n(n - 1)/2 (S(n, 26) = n(n - 1)/2 + 53n
// + 26), in an unsigned type of the caller's choice.
template <typename Count = std::size_t>
constexpr Count EditSeriesSize(std::type_identity_t<Count> n, std::type_identity_t<Count> k = DefaultLetters)
{
    return n * (n - 1) / 2 + n + k * n + k * (n + 1); // n = 0 wraps to 0 * max, still 0
}

// Entries in the list of a word of `positions` characters, `spaces` of them
// spaces: its series, then those of the word without its spaces.
template <typename Count = std::size_t>
constexpr Count MisspellListSize(std::type_identity_t<Count> positions, std::type_identity_t<Count> spaces,
                                 std::type_identity_t<Count> k = DefaultLetters)
{
    return EditSeriesSize<Count>(positions, k) + (spaces > 0 ? EditSeriesSize<Count>(positions - spaces, k) : 0);
}

template <typename Unit>
std::size_t MisspellListSize(const PositionedWord<Unit> &word, std::size_t k = DefaultLetters)
{
    return MisspellListSize(word.size(), word.spaces(), k);
}

// The same in decimal: exact for any length, where S(n, 26) passes 64 bits
// at about 6 G characters.
std::string MisspellListSizeText(std::size_t positions, std::size_t spaces, std::size_t k = DefaultLetters);

// Hands each entry of one word's four series to `take`, which returns
// false to stop; false when it did. An entry lasts until `take` returns.
template <typename Unit, typename Consumer>
bool StreamEditSeries(const PositionedWord<Unit> &word, Round round, Consumer &&take,
                      const Letters<Unit> &letters = Letters<Unit>::AToZ())
{
    const auto hand = [&](Origin origin, std::basic_string_view<Unit> letter = {}) {
        return take(Entry<Unit>(word, origin, letter));
    };
    const std::size_t n = word.size();

    // The character at p removed.
    for (std::size_t p = 1; p <= n; ++p) {
        if (!hand({round, Series::Deletion, p}))
            return false;
    }
    // Each letter put in at p in place of its character, then so that it
    // stands at p: letter c is the code point `characterOf(c)` of the
    // units `unitsOf(c)`.
    const auto putIn = [&](std::size_t k, auto characterOf, auto unitsOf) {
        for (std::size_t p = 1; p <= n; ++p) {
            for (std::size_t c = 0; c < k; ++c) {
                if (!hand({round, Series::Substitution, p, 0, characterOf(c)}, unitsOf(c)))
                    return false;
            }
        }
        for (std::size_t p = 1; p <= n + 1; ++p) {
            for (std::size_t c = 0; c < k; ++c) {
                if (!hand({round, Series::Insertion, p, 0, characterOf(c)}, unitsOf(c)))
                    return false;
            }
        }
        return true;
    };
    const bool putInAll =
        letters.isAToZ()
            ? putIn(
                  DefaultLetters, [](std::size_t c) { return char32_t(U'a' + c); },
                  [](std::size_t c) { return std::basic_string_view<Unit>(AToZUnits<Unit> + c, 1); })
            : putIn(
                  letters.size(), [&letters](std::size_t c) { return letters.character(c); },
                  [&letters](std::size_t c) { return letters.units(c); });
    if (!putInAll)
        return false;
    // The characters at p and q exchanged.
    for (std::size_t p = 1; p < n; ++p) {
        for (std::size_t q = p + 1; q <= n; ++q) {
            if (!hand({round, Series::Exchange, p, q}))
                return false;
        }
    }
    return true;
}

// The whole list, in order; false when `take` stopped it.
template <typename Unit, typename Consumer>
bool StreamMisspellEntries(const PositionedWord<Unit> &word, Consumer &&take,
                           const Letters<Unit> &letters = Letters<Unit>::AToZ())
{
    if (!StreamEditSeries(word, Round::Word, take, letters))
        return false;
    // Then the same for the word without its spaces.
    return word.spaces() == 0 || StreamEditSeries(word.noSpace(), Round::NoSpace, take, letters);
}

template <typename Unit>
MisspellList<Unit> BuildMisspellList(const PositionedWord<Unit> &word,
                                     const Letters<Unit> &letters = Letters<Unit>::AToZ())
{
    MisspellList<Unit> list;
    list.reserve(MisspellListSize(word, letters.size()));
    StreamMisspellEntries(
        word,
        [&list](const Entry<Unit> &entry) {
            list.push_back(entry.str());
            return true;
        },
        letters);
    return list;
}

// A word given as text of one unit a position (8-bit text, UTF-32).
template <OneUnitEachText Text, typename Unit = TextUnit<Text>>
MisspellList<Unit> BuildMisspellList(const Text &word, const Letters<Unit> &letters = Letters<Unit>::AToZ())
{
    return BuildMisspellList(PositionedWord<Unit>(std::basic_string_view<Unit>(word)), letters);
}

// The same with each entry handed on as a view that lasts until the next.
template <OneUnitEachText Text, typename Consumer, typename Unit = TextUnit<Text>>
bool StreamMisspellList(const Text &word, Consumer &&take, const Letters<Unit> &letters = Letters<Unit>::AToZ())
{
    std::basic_string<Unit> text;
    return StreamMisspellEntries(
        PositionedWord<Unit>(std::basic_string_view<Unit>(word)),
        [&](const Entry<Unit> &entry) {
            text.clear();
            entry.appendTo(text);
            return take(std::basic_string_view<Unit>(text));
        },
        letters);
}

} // namespace typonaut
