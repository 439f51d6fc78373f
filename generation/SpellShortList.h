#pragma once

#include "Letters.h"
#include "PositionedWord.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace typonaut {

namespace detail {

// One round of SpellShortList: `w` holds the word's n units, then at least
// ShortUnits more.
template <typename Unit, typename Sink, typename UnitsOf>
bool SpellShortSeries(const Unit *w, std::size_t n, const Unit (&end)[2], std::size_t endSize, Sink &sink,
                      std::size_t k, UnitsOf unitsOf, std::size_t widest)
{
    constexpr std::size_t S = ShortUnits<Unit>;
    constexpr std::size_t Batch = 32; // letters a reservation, so that a wide alphabet needs no more room
    const auto putEnd = [&](Unit *at) {
        std::memcpy(at, end, sizeof end);
        return at + endSize;
    };
    // Room for `entries` entries of at most `units` units each.
    const auto room = [&](std::size_t entries, std::size_t units) { return sink.reserve(entries * (units + endSize) + S); };

    Unit *at = room(n, n);
    if (!at)
        return false;
    for (std::size_t p = 0; p < n; ++p) {
        std::memcpy(at, w, S * sizeof(Unit));
        std::memcpy(at + p, w + p + 1, S * sizeof(Unit));
        at = putEnd(at + n - 1);
    }
    sink.commit(at);

    // The letter put in at p in place of its character (`replace`), or
    // before it.
    const auto putIn = [&](std::size_t p, std::size_t c0, std::size_t c1, bool replace, Unit *at) {
        for (std::size_t c = c0; c < c1; ++c) {
            const std::basic_string_view<Unit> letter = unitsOf(c);
            std::memcpy(at, w, S * sizeof(Unit));
            if (letter.size() == 1 && replace) {
                at[p] = letter[0];
                at = putEnd(at + n);
                continue;
            }
            Unit *rest = std::copy(letter.begin(), letter.end(), at + p);
            std::memcpy(rest, w + p + (replace ? 1 : 0), S * sizeof(Unit));
            at = putEnd(rest + n - p - (replace ? 1 : 0));
        }
        return at;
    };
    const auto series = [&](std::size_t positions, bool replace) {
        for (std::size_t p = 0; p < positions; ++p) {
            for (std::size_t c0 = 0; c0 < k; c0 += Batch) {
                const std::size_t c1 = std::min(k, c0 + Batch);
                Unit *at = room(c1 - c0, n + widest);
                if (!at)
                    return false;
                sink.commit(putIn(p, c0, c1, replace, at));
            }
        }
        return true;
    };
    if (!series(n, true) || !series(n + 1, false))
        return false;

    for (std::size_t p = 0; p + 1 < n; ++p) {
        Unit *at = room(n - 1 - p, n);
        if (!at)
            return false;
        for (std::size_t q = p + 1; q < n; ++q) {
            std::memcpy(at, w, S * sizeof(Unit));
            at[p] = w[q];
            at[q] = w[p];
            at = putEnd(at + n);
        }
        sink.commit(at);
    }
    return true;
}

} // namespace detail

// The texts of the list of a word of one unit a position (8-bit text,
// ASCII in UTF-8, UTF-32) and at most ShortUnits units, in list order,
// each followed by `end` (one or two units), written where
// `sink.reserve(units)` says, at most 2,048 units at a time (nullptr
// stops it), and handed back with `sink.commit(end)`. What
// StreamMisspellEntries gives, without an Entry each: a short word's
// entry is a few stores, fewer than an Entry's own bookkeeping. False
// when the sink stopped it.
template <typename Unit, typename Sink>
bool SpellShortList(std::basic_string_view<Unit> word, std::basic_string_view<Unit> end, Sink &&sink,
                    const Letters<Unit> &letters = Letters<Unit>::AToZ())
{
    constexpr std::size_t S = ShortUnits<Unit>;
    Unit w[2 * S] = {};
    std::copy(word.begin(), word.end(), w);
    const Unit lineEnd[2] = {end[0], end.size() > 1 ? end[1] : Unit(0)};
    std::size_t widest = 1;
    for (std::size_t c = 0; c < letters.size(); ++c)
        widest = std::max(widest, letters.units(c).size());
    const auto round = [&](std::size_t n) {
        if (letters.isAToZ())
            return detail::SpellShortSeries(
                w, n, lineEnd, end.size(), sink, DefaultLetters,
                [](std::size_t c) { return std::basic_string_view<Unit>(AToZUnits<Unit> + c, 1); }, 1);
        return detail::SpellShortSeries(
            w, n, lineEnd, end.size(), sink, letters.size(), [&letters](std::size_t c) { return letters.units(c); },
            widest);
    };
    if (!round(word.size()))
        return false;
    // Then the same for the word without its spaces.
    const Unit *noSpace = std::remove(w, w + word.size(), Unit(' '));
    return noSpace == w + word.size() || round(std::size_t(noSpace - w));
}

} // namespace typonaut
