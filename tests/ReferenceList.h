#pragma once

// The reference list: the misspell rules written out plainly, sharing
// nothing with the builder. Each entry is a fresh copy of the word changed
// with the string's own erase, replace, insert and an exchange. The
// letters put in are a..z, or the characters of `letters`, one a position
// of the word's own kind.

#include <algorithm>
#include <cstddef>
#include <vector>

template <typename Text>
Text ReferenceLetters()
{
    Text letters;
    for (char c = 'a'; c <= 'z'; ++c)
        letters.push_back(typename Text::value_type(c));
    return letters;
}

template <typename Text>
std::vector<Text> ReferenceEditSeries(const Text &word, const Text &letters = ReferenceLetters<Text>())
{
    std::vector<Text> entries;
    const std::size_t n = word.size();
    for (std::size_t i = 0; i < n; ++i) {
        Text entry = word;
        entry.erase(i, 1);
        entries.push_back(entry);
    }
    for (std::size_t i = 0; i < n; ++i) {
        for (const auto letter : letters) {
            Text entry = word;
            entry.replace(i, 1, 1, letter);
            entries.push_back(entry);
        }
    }
    for (std::size_t i = 0; i <= n; ++i) {
        for (const auto letter : letters) {
            Text entry = word;
            entry.insert(i, 1, letter);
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
std::vector<Text> ReferenceMisspellList(const Text &word, const Text &letters = ReferenceLetters<Text>())
{
    std::vector<Text> entries = ReferenceEditSeries(word, letters);
    const typename Text::value_type space(' ');
    if (std::find(word.begin(), word.end(), space) != word.end()) {
        Text noSpace;
        std::remove_copy(word.begin(), word.end(), std::back_inserter(noSpace), space);
        const std::vector<Text> more = ReferenceEditSeries(noSpace, letters);
        entries.insert(entries.end(), more.begin(), more.end());
    }
    return entries;
}

// The size rule on its own: each deletion, k substitutions at each of n
// positions, k insertions at each of n + 1 places, each pair exchanged.
inline std::size_t ReferenceSeriesSize(std::size_t n, std::size_t k = 26)
{
    return n + k * n + k * (n + 1) + (n == 0 ? 0 : n * (n - 1) / 2);
}
