#pragma once

// A word as a row of positions over its encoded text, so that one
// implementation serves 8-bit text (a byte a position), UTF-32 and, with
// a character of several units a position, UTF-8 and UTF-16. Only U+0020
// counts as a space.

#include <concepts>
#include <cstddef>
#include <numeric>
#include <ranges>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace typonaut {

// Text of one unit a position, 8-bit text or UTF-32, as a string, a view
// or a literal, and its unit.
template <typename Text>
using TextUnit = std::ranges::range_value_t<Text>;

template <typename Text>
concept OneUnitEachText = std::same_as<TextUnit<Text>, char> || std::same_as<TextUnit<Text>, char32_t>;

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

    // The word without its spaces.
    PositionedWord noSpace() const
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

} // namespace typonaut
