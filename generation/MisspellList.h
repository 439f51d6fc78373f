#pragma once

// Every string one edit away from a word: deletions, substitutions,
// insertions and exchanges, in that order; then the same for the word
// without its spaces, when it has any.
//
// A word is a row of positions over its encoded text, so that one
// implementation serves 8-bit text (a byte a position), UTF-32 and, with
// a character of several units a position, UTF-8 and UTF-16. What is put
// in is an alphabet, a..z unless another is given, and only U+0020 counts
// as a space.

#include "Entry.h"
#include "Letters.h"
#include "Origin.h"
#include "PositionedWord.h"
#include "SpellShortList.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace typonaut {

template <typename Char>
using MisspellList = std::vector<std::basic_string<Char>>;

// Entries in one word's four series with an alphabet of k characters,
// S(n, k) = n(n - 1)/2 + n + kn + k(n + 1) (S(n, 26) = n(n - 1)/2 + 53n
// + 26), in an unsigned type of the caller's choice.
template <typename Count>
constexpr Count SeriesSizeIn(Count n, Count k = DefaultLetters)
{
    return n * (n - 1) / 2 + n + k * n + k * (n + 1); // n = 0 wraps to 0 * max, still 0
}

constexpr std::size_t EditSeriesSize(std::size_t n, std::size_t k = DefaultLetters)
{
    return SeriesSizeIn(n, k);
}

// Entries in the list of a word of `positions` characters, `spaces` of them
// spaces: its series, then those of the word without spaces.
template <typename Count>
constexpr Count ListSizeIn(Count positions, Count spaces, Count k = DefaultLetters)
{
    return SeriesSizeIn(positions, k) + (spaces > 0 ? SeriesSizeIn(positions - spaces, k) : 0);
}

constexpr std::size_t MisspellListSize(std::size_t positions, std::size_t spaces, std::size_t k = DefaultLetters)
{
    return ListSizeIn(positions, spaces, k);
}

// The size of the list of a word of `positions` characters, `spaces` of
// them spaces, with an alphabet of k characters, in decimal: exact for any
// length, where S(n, 26) passes 64 bits at about 6 G characters.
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
    // a..z known to the compiler, as constants: the copies then store a
    // unit where they would copy a piece, which the builder benchmark shows.
    static constexpr Unit AToZ[] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm',
                                    'n', 'o', 'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z'};
    const bool putInAll =
        letters.isAToZ()
            ? putIn(
                  DefaultLetters, [](std::size_t c) { return char32_t(U'a' + c); },
                  [](std::size_t c) { return std::basic_string_view<Unit>(AToZ + c, 1); })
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
    return word.spaces() == 0 || StreamEditSeries(word.withoutSpaces(), Round::NoSpace, take, letters);
}

template <typename Unit>
std::size_t MisspellListSize(const PositionedWord<Unit> &word, std::size_t k = DefaultLetters)
{
    return MisspellListSize(word.size(), word.spaces(), k);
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


namespace detail {

// Each entry as one view of a buffer reused for the next.
template <typename Unit, typename Consumer>
bool StreamTexts(std::basic_string_view<Unit> word, Consumer &take, const Letters<Unit> &letters)
{
    std::basic_string<Unit> text;
    return StreamMisspellEntries(
        PositionedWord<Unit>(word),
        [&](const Entry<Unit> &entry) {
            text.clear();
            entry.appendTo(text);
            return take(std::basic_string_view<Unit>(text));
        },
        letters);
}

} // namespace detail

// 8-bit text and UTF-32, one unit a position, with each entry handed on as
// a view that lasts until the next.
template <typename Consumer>
bool StreamMisspellList(std::string_view word, Consumer &&take, const Letters<char> &letters = Letters<char>::AToZ())
{
    return detail::StreamTexts(word, take, letters);
}

template <typename Consumer>
bool StreamMisspellList(std::u32string_view word, Consumer &&take,
                        const Letters<char32_t> &letters = Letters<char32_t>::AToZ())
{
    return detail::StreamTexts(word, take, letters);
}

inline void AppendEditSeries(std::string_view word, MisspellList<char> &list)
{
    StreamEditSeries(PositionedWord<char>(word), Round::Word, [&list](const Entry<char> &entry) {
        list.push_back(entry.str());
        return true;
    });
}

inline void AppendEditSeries(std::u32string_view word, MisspellList<char32_t> &list)
{
    StreamEditSeries(PositionedWord<char32_t>(word), Round::Word, [&list](const Entry<char32_t> &entry) {
        list.push_back(entry.str());
        return true;
    });
}

// Entries in the whole list, without building it.
inline std::size_t MisspellListSize(std::string_view word)
{
    return MisspellListSize(word.size(), std::size_t(std::count(word.begin(), word.end(), ' ')));
}

inline std::size_t MisspellListSize(std::u32string_view word)
{
    return MisspellListSize(word.size(), std::size_t(std::count(word.begin(), word.end(), U' ')));
}

inline MisspellList<char> BuildMisspellList(std::string_view word,
                                            const Letters<char> &letters = Letters<char>::AToZ())
{
    return BuildMisspellList(PositionedWord<char>(word), letters);
}

inline MisspellList<char32_t> BuildMisspellList(std::u32string_view word,
                                                const Letters<char32_t> &letters = Letters<char32_t>::AToZ())
{
    return BuildMisspellList(PositionedWord<char32_t>(word), letters);
}

} // namespace typonaut
