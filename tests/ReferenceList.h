#pragma once

// The reference list: the misspell rules written out plainly, sharing
// nothing with the builder. Each entry is a fresh copy of the word changed
// with the string's own erase, replace, insert and an exchange.

#include <algorithm>
#include <cstddef>
#include <vector>

template <typename Text>
std::vector<Text> ReferenceEditSeries(const Text &word)
{
    std::vector<Text> entries;
    const std::size_t n = word.size();
    for (std::size_t i = 0; i < n; ++i) {
        Text entry = word;
        entry.erase(i, 1);
        entries.push_back(entry);
    }
    for (std::size_t i = 0; i < n; ++i) {
        for (int letter = 0; letter < 26; ++letter) {
            Text entry = word;
            entry.replace(i, 1, 1, typename Text::value_type('a' + letter));
            entries.push_back(entry);
        }
    }
    for (std::size_t i = 0; i <= n; ++i) {
        for (int letter = 0; letter < 26; ++letter) {
            Text entry = word;
            entry.insert(i, 1, typename Text::value_type('a' + letter));
            entries.push_back(entry);
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            Text entry = word;
            const auto first = entry[i];
            entry[i] = entry[j];
            entry[j] = first;
            entries.push_back(entry);
        }
    }
    return entries;
}

template <typename Text>
std::vector<Text> ReferenceMisspellList(const Text &word)
{
    std::vector<Text> entries = ReferenceEditSeries(word);
    const typename Text::value_type space(' ');
    if (std::find(word.begin(), word.end(), space) != word.end()) {
        Text compact;
        std::remove_copy(word.begin(), word.end(), std::back_inserter(compact), space);
        const std::vector<Text> more = ReferenceEditSeries(compact);
        entries.insert(entries.end(), more.begin(), more.end());
    }
    return entries;
}

// The size rule on its own: S(n) = n(n-1)/2 + 53n + 26.
inline std::size_t ReferenceSeriesSize(std::size_t n)
{
    return (n == 0 ? 0 : n * (n - 1) / 2) + 53 * n + 26;
}
