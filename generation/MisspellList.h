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

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace typonaut {

template <typename Char>
using MisspellList = std::vector<std::basic_string<Char>>;

// The characters of the default alphabet.
constexpr std::size_t DefaultLetters = 26;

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

enum class Round { Word, NoSpace };
enum class Series { Deletion, Substitution, Insertion, Exchange };

// Where an entry comes from. Positions count from 1; q is set only for an
// exchange and the letter, a code point of the alphabet, only for a
// substitution or an insertion.
struct Origin {
    Round round = Round::Word;
    Series series = Series::Deletion;
    std::size_t p = 0;
    std::size_t q = 0;
    char32_t letter = 0;

    friend bool operator==(const Origin &, const Origin &) = default;
};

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

// The characters that substitutions and insertions put in, in their order,
// each as the units of the words' encoding. Never U+0000, which as a
// letter means none.
template <typename Unit>
class Letters
{
public:
    using View = std::basic_string_view<Unit>;

    Letters() = default;
    // `units` holds the characters' units one after another, `starts`
    // where each begins, then units' size.
    Letters(std::u32string characters, std::basic_string<Unit> units, std::vector<std::size_t> starts)
        : characters_(std::move(characters)), units_(std::move(units)), starts_(std::move(starts))
    {
        index();
    }

    // a..z, in any encoding.
    static const Letters &AToZ()
    {
        static const Letters letters = [] {
            Letters l;
            for (char c = 'a'; c <= 'z'; ++c) {
                l.characters_.push_back(char32_t(c));
                l.units_.push_back(Unit(c));
                l.starts_.push_back(l.units_.size());
            }
            l.index();
            l.aToZ_ = true;
            return l;
        }();
        return letters;
    }

    std::size_t size() const { return characters_.size(); }
    char32_t character(std::size_t i) const { return characters_[i]; }
    View units(std::size_t i) const { return View(units_.data() + starts_[i], starts_[i + 1] - starts_[i]); }
    const std::u32string &characters() const { return characters_; }
    // AToZ() or a copy of it.
    bool isAToZ() const { return aToZ_; }

    // The code point whose units `text` is, when the alphabet holds it; else 0.
    char32_t find(View text) const
    {
        const auto at = std::lower_bound(sorted_.begin(), sorted_.end(), text,
                                         [this](std::size_t i, View t) { return units(i) < t; });
        return at != sorted_.end() && units(*at) == text ? characters_[*at] : 0;
    }

private:
    void index()
    {
        sorted_.resize(size());
        for (std::size_t i = 0; i < size(); ++i)
            sorted_[i] = i;
        std::sort(sorted_.begin(), sorted_.end(), [this](std::size_t a, std::size_t b) { return units(a) < units(b); });
    }

    std::u32string characters_;
    std::basic_string<Unit> units_;
    std::vector<std::size_t> starts_{0};
    std::vector<std::size_t> sorted_; // indices in the order of their units
    bool aToZ_ = false;
};

// A short word's entries are spelled in copies of this many units, fixed
// at compile time: a call to memmove per piece of a few units cost more
// than the piece. A word's text can be read this far past its end.
template <typename Unit>
inline constexpr std::size_t ShortUnits = 32 / sizeof(Unit);

template <typename Unit>
class PositionedWord
{
public:
    using View = std::basic_string_view<Unit>;

    PositionedWord() : text_(Padding, Unit(0)), starts_{0} {}

    // One position a unit: 8-bit text, or UTF-32.
    explicit PositionedWord(View units) { assign(units); }

    // The same in the memory this word holds already: a word a line then
    // allocates nothing.
    void assign(View units)
    {
        text_.reserve(units.size() + Padding);
        text_.assign(units);
        text_.append(Padding, Unit(0));
        starts_.resize(units.size() + 1);
        std::iota(starts_.begin(), starts_.end(), std::size_t(0));
    }

    // `starts` holds where each position begins in `text`, then text's size.
    PositionedWord(std::basic_string<Unit> text, std::vector<std::size_t> starts)
        : text_(std::move(text)), starts_(std::move(starts))
    {
        text_.append(Padding, Unit(0));
    }
    // The same from a copy of `text`, made with room for the padding.
    PositionedWord(View text, std::vector<std::size_t> starts) : starts_(std::move(starts))
    {
        text_.reserve(text.size() + Padding);
        text_.assign(text);
        text_.append(Padding, Unit(0));
    }

    std::size_t size() const { return starts_.size() - 1; }
    View text() const { return View(text_.data(), text_.size() - Padding); }
    // Every position one unit, as in ASCII text.
    bool oneUnitEach() const { return size() == text().size(); }

    // Positions [from, to), counted from 0.
    View range(std::size_t from, std::size_t to) const
    {
        return View(text_.data() + starts_[from], starts_[to] - starts_[from]);
    }
    View at(std::size_t p) const { return range(p, p + 1); }
    View before(std::size_t p) const { return range(0, p); }
    View from(std::size_t p) const { return range(p, size()); }
    View after(std::size_t p) const { return range(p + 1, size()); }

    bool isSpace(std::size_t p) const { return at(p) == View(space_, 1); }
    std::size_t spaces() const
    {
        std::size_t count = 0;
        for (std::size_t p = 0; p < size(); ++p)
            count += isSpace(p) ? 1 : 0;
        return count;
    }

    PositionedWord withoutSpaces() const
    {
        std::basic_string<Unit> text;
        std::vector<std::size_t> starts{0};
        for (std::size_t p = 0; p < size(); ++p) {
            if (!isSpace(p)) {
                text.append(at(p));
                starts.push_back(text.size());
            }
        }
        return PositionedWord(std::move(text), std::move(starts));
    }

private:
    static constexpr std::size_t Padding = ShortUnits<Unit>;
    static constexpr Unit space_[1] = {Unit(' ')};
    std::basic_string<Unit> text_; // then Padding zeros
    std::vector<std::size_t> starts_;
};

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
        static constexpr Unit AToZ[] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm',
                                        'n', 'o', 'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z'};
        if (letters.isAToZ())
            return detail::SpellShortSeries(
                w, n, lineEnd, end.size(), sink, DefaultLetters,
                [](std::size_t c) { return std::basic_string_view<Unit>(AToZ + c, 1); }, 1);
        return detail::SpellShortSeries(
            w, n, lineEnd, end.size(), sink, letters.size(), [&letters](std::size_t c) { return letters.units(c); },
            widest);
    };
    if (!round(word.size()))
        return false;
    // Then the same for the word without its spaces.
    const Unit *compact = std::remove(w, w + word.size(), Unit(' '));
    return compact == w + word.size() || round(std::size_t(compact - w));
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
