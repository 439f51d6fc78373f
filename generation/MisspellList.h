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
#include <map>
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

template <typename Unit>
class PositionedWord
{
public:
    using View = std::basic_string_view<Unit>;

    PositionedWord() : starts_{0} {}

    // One position a unit: 8-bit text, or UTF-32.
    explicit PositionedWord(View units) : text_(units)
    {
        starts_.reserve(units.size() + 1);
        for (std::size_t i = 0; i <= units.size(); ++i)
            starts_.push_back(i);
    }

    // `starts` holds where each position begins in `text`, then text's size.
    PositionedWord(std::basic_string<Unit> text, std::vector<std::size_t> starts)
        : text_(std::move(text)), starts_(std::move(starts))
    {
    }

    std::size_t size() const { return starts_.size() - 1; }
    View text() const { return text_; }
    // Every position one unit, as in ASCII text.
    bool oneUnitEach() const { return size() == text_.size(); }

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
        PositionedWord result;
        for (std::size_t p = 0; p < size(); ++p) {
            if (!isSpace(p)) {
                result.text_.append(at(p));
                result.starts_.push_back(result.text_.size());
            }
        }
        return result;
    }

private:
    static constexpr Unit space_[1] = {Unit(' ')};
    std::basic_string<Unit> text_;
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
    // returns its end. Always inlined: in the loop of one series the
    // switch then folds away, which the builder benchmark shows.
    [[gnu::always_inline]] Unit *copyTo(Unit *out) const
    {
        const PositionedWord<Unit> &w = word_;
        const std::size_t p = this->p();
        switch (origin_.series) {
        case Series::Deletion:
            return Copy(w.after(p), Copy(w.before(p), out));
        case Series::Substitution:
            if (w.at(p).size() == 1 && letter_.size() == 1) {
                // Characters of one unit: the letter takes its place.
                Unit *end = Copy(w.text(), out);
                out[w.before(p).size()] = letter_[0];
                return end;
            }
            return Copy(w.after(p), PutLetter(Copy(w.before(p), out)));
        case Series::Insertion:
            return Copy(w.from(p), PutLetter(Copy(w.before(p), out)));
        case Series::Exchange:
            break;
        }
        const std::size_t q = origin_.q - 1;
        if (w.oneUnitEach()) {
            // Two units change places.
            Unit *end = Copy(w.text(), out);
            out[p] = w.text()[q];
            out[q] = w.text()[p];
            return end;
        }
        if (w.at(p).size() == w.at(q).size()) {
            // Two characters of one width: all else stays where it was.
            Unit *end = Copy(w.text(), out);
            Copy(w.at(q), out + w.before(p).size());
            Copy(w.at(p), out + w.before(q).size());
            return end;
        }
        out = Copy(w.at(q), Copy(w.before(p), out));
        out = Copy(w.at(p), Copy(w.range(p + 1, q), out));
        return Copy(w.after(q), out);
    }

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
    static Unit *Copy(std::basic_string_view<Unit> piece, Unit *out)
    {
        return std::copy(piece.begin(), piece.end(), out);
    }
    // One unit stored, not copied: a..z is all of one unit.
    Unit *PutLetter(Unit *out) const
    {
        if (letter_.size() == 1) {
            *out = letter_[0];
            return out + 1;
        }
        return Copy(letter_, out);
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
