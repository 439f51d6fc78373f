#pragma once

// Every string one edit away from a word: deletions, substitutions,
// insertions and exchanges, in that order; then the same for the word
// without its spaces, when it has any.
//
// Two kinds of text share one implementation: 8-bit text (one byte a
// position) and Unicode text (one code point a position). Only the ASCII
// letters a..z are ever put in, and only U+0020 counts as a space.

#include <algorithm>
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

namespace detail {

// `take` gets each entry as a view into a buffer that is reused for the
// next one, and returns false to stop the run.
template <typename Char, typename Consumer>
bool StreamEditSeries(std::basic_string_view<Char> word, Consumer &take)
{
    const std::size_t n = word.size();
    std::basic_string<Char> entry;
    entry.reserve(n + 1);
    const auto hand = [&] { return take(std::basic_string_view<Char>(entry)); };

    for (std::size_t p = 0; p < n; ++p) {
        entry.assign(word.substr(0, p));
        entry.append(word.substr(p + 1));
        if (!hand())
            return false;
    }
    // From one letter to the next only the letter itself changes.
    for (std::size_t p = 0; p < n; ++p) {
        entry.assign(word);
        for (Char c = 'a'; c <= 'z'; ++c) {
            entry[p] = c;
            if (!hand())
                return false;
        }
    }
    for (std::size_t p = 0; p <= n; ++p) {
        entry.assign(word.substr(0, p));
        entry.push_back('a');
        entry.append(word.substr(p));
        for (Char c = 'a'; c <= 'z'; ++c) {
            entry[p] = c;
            if (!hand())
                return false;
        }
    }
    // Each exchange is undone before the next, so each starts from the word.
    entry.assign(word);
    for (std::size_t p = 0; p + 1 < n; ++p) {
        for (std::size_t q = p + 1; q < n; ++q) {
            std::swap(entry[p], entry[q]);
            if (!hand())
                return false;
            std::swap(entry[p], entry[q]);
        }
    }
    return true;
}

template <typename Char>
std::basic_string<Char> WithoutSpaces(std::basic_string_view<Char> word)
{
    std::basic_string<Char> result;
    result.reserve(word.size());
    for (Char c : word) {
        if (c != Char(' '))
            result.push_back(c);
    }
    return result;
}

template <typename Char>
std::size_t MisspellListSize(std::basic_string_view<Char> word)
{
    const std::size_t spaces = std::size_t(std::count(word.begin(), word.end(), Char(' ')));
    std::size_t size = EditSeriesSize(word.size());
    if (spaces > 0)
        size += EditSeriesSize(word.size() - spaces);
    return size;
}

template <typename Char, typename Consumer>
bool StreamMisspellList(std::basic_string_view<Char> word, Consumer &take)
{
    if (!detail::StreamEditSeries(word, take))
        return false;
    if (word.find(Char(' ')) == std::basic_string_view<Char>::npos)
        return true;
    const std::basic_string<Char> compact = detail::WithoutSpaces(word);
    return detail::StreamEditSeries(std::basic_string_view<Char>(compact), take);
}

template <typename Char>
void AppendEditSeries(std::basic_string_view<Char> word, MisspellList<Char> &list)
{
    auto keep = [&list](std::basic_string_view<Char> entry) {
        list.emplace_back(entry);
        return true;
    };
    detail::StreamEditSeries(word, keep);
}

template <typename Char>
MisspellList<Char> BuildMisspellList(std::basic_string_view<Char> word)
{
    MisspellList<Char> list;
    list.reserve(detail::MisspellListSize(word));
    detail::AppendEditSeries(word, list);
    if (word.find(Char(' ')) != std::basic_string_view<Char>::npos) {
        const std::basic_string<Char> compact = detail::WithoutSpaces(word);
        detail::AppendEditSeries(std::basic_string_view<Char>(compact), list);
    }
    return list;
}

} // namespace detail

// Streams the whole list, in order. Returns false when `take` stopped it.
template <typename Consumer>
bool StreamMisspellList(std::string_view word, Consumer &&take)
{
    return detail::StreamMisspellList(word, take);
}

template <typename Consumer>
bool StreamMisspellList(std::u32string_view word, Consumer &&take)
{
    return detail::StreamMisspellList(word, take);
}

// Streams one word's four series alone (no second round for spaces).
template <typename Consumer>
bool StreamEditSeries(std::string_view word, Consumer &&take)
{
    return detail::StreamEditSeries(word, take);
}

template <typename Consumer>
bool StreamEditSeries(std::u32string_view word, Consumer &&take)
{
    return detail::StreamEditSeries(word, take);
}

inline void AppendEditSeries(std::string_view word, MisspellList<char> &list)
{
    detail::AppendEditSeries(word, list);
}

inline void AppendEditSeries(std::u32string_view word, MisspellList<char32_t> &list)
{
    detail::AppendEditSeries(word, list);
}

// Entries in the whole list, without building it.
inline std::size_t MisspellListSize(std::string_view word)
{
    return detail::MisspellListSize(word);
}

inline std::size_t MisspellListSize(std::u32string_view word)
{
    return detail::MisspellListSize(word);
}

inline MisspellList<char> BuildMisspellList(std::string_view word)
{
    return detail::BuildMisspellList(word);
}

inline MisspellList<char32_t> BuildMisspellList(std::u32string_view word)
{
    return detail::BuildMisspellList(word);
}

} // namespace typonaut
