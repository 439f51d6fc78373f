#pragma once

// Every string one edit away from a word: deletions, substitutions,
// insertions and exchanges, in that order; then the same for the word
// without its spaces, when it has any.
//
// A word is a row of positions over its encoded text, so that one
// implementation serves 8-bit text (a byte a position), UTF-32 and, with
// a character of several units a position, UTF-8 and UTF-16. Only the
// ASCII letters a..z are ever put in, and only U+0020 counts as a space.

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace typonaut {

template <typename Char>
using MisspellList = std::vector<std::basic_string<Char>>;

// Entries in one word's four series.
constexpr std::size_t EditSeriesSize(std::size_t n)
{
    return n * (n - 1) / 2 + 53 * n + 26; // n = 0 wraps to 0 * max, still 0
}

enum class Round { Word, NoSpace };
enum class Series { Deletion, Substitution, Insertion, Exchange };

// Where an entry comes from. Positions count from 1; q is set only for an
// exchange and the letter only for a substitution or an insertion.
struct Origin {
    Round round = Round::Word;
    Series series = Series::Deletion;
    std::size_t p = 0;
    std::size_t q = 0;
    char letter = 0;

    friend bool operator==(const Origin &, const Origin &) = default;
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

    // Positions [from, to), counted from 0.
    View range(std::size_t from, std::size_t to) const
    {
        return View(text_).substr(starts_[from], starts_[to] - starts_[from]);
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

// One entry: its origin and its text, as up to five pieces that follow one
// another.
template <typename Unit>
struct Entry {
    using View = std::basic_string_view<Unit>;

    Origin origin;
    std::array<View, 5> pieces;
    std::size_t pieceCount = 0;

    std::size_t size() const
    {
        std::size_t units = 0;
        for (std::size_t i = 0; i < pieceCount; ++i)
            units += pieces[i].size();
        return units;
    }
    template <typename String>
    void appendTo(String &out) const
    {
        for (std::size_t i = 0; i < pieceCount; ++i)
            out.append(pieces[i].data(), pieces[i].size());
    }
    std::basic_string<Unit> str() const
    {
        std::basic_string<Unit> text;
        text.reserve(size());
        appendTo(text);
        return text;
    }
};

namespace detail {

template <typename Unit>
struct Alphabet {
    static constexpr Unit letters[26] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm',
                                         'n', 'o', 'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z'};
    static std::basic_string_view<Unit> letter(int i) { return {letters + i, 1}; }
};

template <typename Unit>
Entry<Unit> MakeEntry(Origin origin, std::initializer_list<std::basic_string_view<Unit>> pieces)
{
    Entry<Unit> entry;
    entry.origin = origin;
    for (auto piece : pieces)
        entry.pieces[entry.pieceCount++] = piece;
    return entry;
}

} // namespace detail

// Hands each entry of one word's four series to `take`, which returns
// false to stop; false when it did. Each entry is the word's own pieces
// around one edit: nothing carries over from one entry to the next.
template <typename Unit, typename Consumer>
bool StreamEditSeries(const PositionedWord<Unit> &w, Round round, Consumer &&take)
{
    using Letters = detail::Alphabet<Unit>;
    const auto hand = [&](Origin origin, std::initializer_list<std::basic_string_view<Unit>> pieces) {
        return take(detail::MakeEntry<Unit>(origin, pieces));
    };
    const std::size_t n = w.size();

    // The character at p removed.
    for (std::size_t p = 0; p < n; ++p) {
        if (!hand({round, Series::Deletion, p + 1}, {w.before(p), w.after(p)}))
            return false;
    }
    // The character at p replaced by each letter.
    for (std::size_t p = 0; p < n; ++p) {
        for (int c = 0; c < 26; ++c) {
            if (!hand({round, Series::Substitution, p + 1, 0, char('a' + c)}, {w.before(p), Letters::letter(c), w.after(p)}))
                return false;
        }
    }
    // Each letter put in so that it stands at p.
    for (std::size_t p = 0; p <= n; ++p) {
        for (int c = 0; c < 26; ++c) {
            if (!hand({round, Series::Insertion, p + 1, 0, char('a' + c)}, {w.before(p), Letters::letter(c), w.from(p)}))
                return false;
        }
    }
    // The characters at p and q exchanged.
    for (std::size_t p = 0; p + 1 < n; ++p) {
        for (std::size_t q = p + 1; q < n; ++q) {
            if (!hand({round, Series::Exchange, p + 1, q + 1}, {w.before(p), w.at(q), w.range(p + 1, q), w.at(p), w.after(q)}))
                return false;
        }
    }
    return true;
}

// The whole list, in order; false when `take` stopped it.
template <typename Unit, typename Consumer>
bool StreamMisspellEntries(const PositionedWord<Unit> &word, Consumer &&take)
{
    if (!StreamEditSeries(word, Round::Word, take))
        return false;
    // Then the same for the word without its spaces.
    return word.spaces() == 0 || StreamEditSeries(word.withoutSpaces(), Round::NoSpace, take);
}

template <typename Unit>
std::size_t MisspellListSize(const PositionedWord<Unit> &word)
{
    const std::size_t spaces = word.spaces();
    return EditSeriesSize(word.size()) + (spaces > 0 ? EditSeriesSize(word.size() - spaces) : 0);
}

template <typename Unit>
MisspellList<Unit> BuildMisspellList(const PositionedWord<Unit> &word)
{
    MisspellList<Unit> list;
    list.reserve(MisspellListSize(word));
    StreamMisspellEntries(word, [&list](const Entry<Unit> &entry) {
        list.push_back(entry.str());
        return true;
    });
    return list;
}

namespace detail {

// Each entry as one view of a buffer reused for the next.
template <typename Unit, typename Consumer>
bool StreamTexts(std::basic_string_view<Unit> word, Consumer &take)
{
    std::basic_string<Unit> text;
    return StreamMisspellEntries(PositionedWord<Unit>(word), [&](const Entry<Unit> &entry) {
        text.clear();
        entry.appendTo(text);
        return take(std::basic_string_view<Unit>(text));
    });
}

} // namespace detail

// 8-bit text and UTF-32, one unit a position, with each entry handed on as
// a view that lasts until the next.
template <typename Consumer>
bool StreamMisspellList(std::string_view word, Consumer &&take)
{
    return detail::StreamTexts(word, take);
}

template <typename Consumer>
bool StreamMisspellList(std::u32string_view word, Consumer &&take)
{
    return detail::StreamTexts(word, take);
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
    const std::size_t spaces = std::size_t(std::count(word.begin(), word.end(), ' '));
    return EditSeriesSize(word.size()) + (spaces > 0 ? EditSeriesSize(word.size() - spaces) : 0);
}

inline std::size_t MisspellListSize(std::u32string_view word)
{
    const std::size_t spaces = std::size_t(std::count(word.begin(), word.end(), U' '));
    return EditSeriesSize(word.size()) + (spaces > 0 ? EditSeriesSize(word.size() - spaces) : 0);
}

inline MisspellList<char> BuildMisspellList(std::string_view word)
{
    return BuildMisspellList(PositionedWord<char>(word));
}

inline MisspellList<char32_t> BuildMisspellList(std::u32string_view word)
{
    return BuildMisspellList(PositionedWord<char32_t>(word));
}

} // namespace typonaut
