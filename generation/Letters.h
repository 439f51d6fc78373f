#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace typonaut {

// The characters of the default alphabet.
constexpr std::size_t DefaultLetters = 26;

// a..z as constants the compiler knows: an entry's copies then store a
// unit where they would copy a piece, which the builder benchmark shows.
template <typename Unit>
inline constexpr Unit AToZUnits[DefaultLetters] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm',
                                                   'n', 'o', 'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z'};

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

} // namespace typonaut
