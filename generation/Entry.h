#pragma once

#include "Origin.h"
#include "PositionedWord.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace typonaut {

// One entry: where it comes from, and its text, made on demand from a
// fresh copy of the word with that one edit.
template <typename Unit>
class Entry
{
public:
    // `letter`: the units of the origin's letter, for a substitution or an
    // insertion.
    Entry(const PositionedWord<Unit> &word, Origin origin, std::basic_string_view<Unit> letter = {})
        : word_(word), origin_(origin), letter_(letter)
    {
    }

    const Origin &origin() const { return origin_; }
    std::basic_string_view<Unit> letter() const { return letter_; }

    // Units of text at most: cheaper to know than size(), for a consumer
    // that only needs the room.
    std::size_t maxSize() const { return word_.text().size() + letter_.size(); }

    // Units of text.
    std::size_t size() const
    {
        const std::size_t n = word_.text().size();
        switch (origin_.series) {
        case Series::Deletion:
            return n - word_.at(p()).size();
        case Series::Substitution:
            return n - word_.at(p()).size() + letter_.size();
        case Series::Insertion:
            return n + letter_.size();
        case Series::Exchange:
            break;
        }
        return n;
    }

    // Writes the text at `out`, which has room for size() units, and
    // returns its end.
    [[gnu::always_inline]] Unit *copyTo(Unit *out) const { return spell<false>(out); }

    // A word of at most ShortUnits units.
    bool isShort() const { return word_.text().size() <= ShortUnits<Unit>; }
    // For a short word: the same in copies of ShortUnits units, so `out`
    // needs room for size() + ShortUnits units, and what lies past the
    // returned end is garbage.
    [[gnu::always_inline]] Unit *copyShortTo(Unit *out) const { return spell<true>(out); }

    template <typename String>
    void appendTo(String &out) const
    {
        const std::size_t at = out.size();
        out.resize(at + size());
        copyTo(out.data() + at);
    }
    std::basic_string<Unit> str() const
    {
        std::basic_string<Unit> text;
        appendTo(text);
        return text;
    }

private:
    // Always inlined: in the loop of one series the switch then folds away,
    // which the builder benchmark shows.
    template <bool Short>
    [[gnu::always_inline]] Unit *spell(Unit *out) const
    {
        const PositionedWord<Unit> &w = word_;
        const std::size_t p = this->p();
        switch (origin_.series) {
        case Series::Deletion:
            return Copy<Short>(w.after(p), Copy<Short>(w.before(p), out));
        case Series::Substitution:
            if (w.at(p).size() == 1 && letter_.size() == 1) {
                // Characters of one unit: the letter takes its place.
                Unit *end = Copy<Short>(w.text(), out);
                out[w.before(p).size()] = letter_[0];
                return end;
            }
            return Copy<Short>(w.after(p), PutLetter(Copy<Short>(w.before(p), out)));
        case Series::Insertion:
            return Copy<Short>(w.from(p), PutLetter(Copy<Short>(w.before(p), out)));
        case Series::Exchange:
            break;
        }
        const std::size_t q = origin_.q - 1;
        if (w.oneUnitEach()) {
            // Two units change places.
            Unit *end = Copy<Short>(w.text(), out);
            out[p] = w.text()[q];
            out[q] = w.text()[p];
            return end;
        }
        if (w.at(p).size() == w.at(q).size()) {
            // Two characters of one width: all else stays where it was, so
            // they are copied in their own size.
            Unit *end = Copy<Short>(w.text(), out);
            Copy<false>(w.at(q), out + w.before(p).size());
            Copy<false>(w.at(p), out + w.before(q).size());
            return end;
        }
        out = Copy<Short>(w.at(q), Copy<Short>(w.before(p), out));
        out = Copy<Short>(w.at(p), Copy<Short>(w.range(p + 1, q), out));
        return Copy<Short>(w.after(q), out);
    }

    // A piece of the word: with Short, in one copy of ShortUnits units.
    template <bool Short>
    [[gnu::always_inline]] static Unit *Copy(std::basic_string_view<Unit> piece, Unit *out)
    {
        if constexpr (Short) {
            std::memcpy(out, piece.data(), ShortUnits<Unit> * sizeof(Unit));
            return out + piece.size();
        }
        return std::copy(piece.begin(), piece.end(), out);
    }
    // One unit stored, not copied: a..z is all of one unit. The letter's
    // units are not padded, so never copied in a fixed size.
    Unit *PutLetter(Unit *out) const
    {
        if (letter_.size() == 1) {
            *out = letter_[0];
            return out + 1;
        }
        return std::copy(letter_.begin(), letter_.end(), out);
    }
    std::size_t p() const { return origin_.p - 1; }

    const PositionedWord<Unit> &word_;
    Origin origin_;
    std::basic_string_view<Unit> letter_;
};

} // namespace typonaut
