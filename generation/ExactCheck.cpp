/*
 * Finds the earliest entry of a word's list that spells a given name, without building the list.
 * The difference in length picks the kind of edit, and comparing from both ends, or position by
 * position, finds its place. The word as it stands is tried first, then its copy without spaces,
 * so an answer from the earlier round wins.
 */
#include "ExactCheck.h"

#include "FirstOccurrences.h" // FirstSelfEntry

#include <algorithm>
#include <iterator>

namespace typonaut {

namespace matcher {

namespace {

std::size_t CommonPrefix(CharactersView a, CharactersView b)
{
    // Both ends are passed, so the shorter sequence ends the comparison.
    return std::size_t(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
}

std::size_t CommonSuffix(CharactersView a, CharactersView b)
{
    return std::size_t(std::mismatch(a.rbegin(), a.rend(), b.rbegin(), b.rend()).first - a.rbegin());
}

// Where x first stands in the four series of f.
std::optional<Origin> FirstInSeries(CharactersView f, CharactersView x, Round round, const PackedLetters &letters)
{
    const std::size_t n = f.size();
    if (x.size() + 1 == n) {
        // Deleting position i works when f and x agree before it and after.
        const std::size_t i = n - 1 - CommonSuffix(f, x);
        if (i <= CommonPrefix(f, x))
            return Origin{round, Series::Deletion, i + 1};
        return std::nullopt;
    }
    if (x.size() == n + 1) {
        // So does inserting at i, where x then holds a letter.
        const std::size_t i = n - CommonSuffix(x, f);
        if (const char32_t letter = letters.find(x[i]); letter && i <= CommonPrefix(x, f))
            return Origin{round, Series::Insertion, i + 1, 0, letter};
        return std::nullopt;
    }
    if (x.size() != n)
        return std::nullopt;
    // The positions where they differ; a third means no edit gives x.
    std::size_t differ[3], count = 0;
    for (std::size_t i = 0; i < n && count < 3; ++i) {
        if (f[i] != x[i])
            differ[count++] = i;
    }
    // Equal texts still have an entry when a letter replaces itself or two equal characters change
    // places.
    if (count == 0)
        return FirstSelfEntry(
            n, round, [&](std::size_t i) { return letters.find(f[i]); }, [f](std::size_t i) { return f[i]; });
    if (count == 1) {
        if (const char32_t letter = letters.find(x[differ[0]]))
            return Origin{round, Series::Substitution, differ[0] + 1, 0, letter};
        return std::nullopt;
    }
    // Only an exchange changes two places: "form" to "from" differs at 1 and 2, crosswise, giving
    // p = 2, q = 3.
    if (count == 2 && f[differ[0]] == x[differ[1]] && f[differ[1]] == x[differ[0]])
        return Origin{round, Series::Exchange, differ[0] + 1, differ[1] + 1};
    return std::nullopt;
}

} // namespace

bool HasSpace(CharactersView word)
{
    return std::find(word.begin(), word.end(), Space) != word.end();
}

Characters NoSpace(CharactersView word)
{
    Characters noSpace;
    std::copy_if(word.begin(), word.end(), std::back_inserter(noSpace), [](std::uint32_t c) { return c != Space; });
    return noSpace;
}

std::optional<Origin> FirstInList(CharactersView word, const std::optional<CharactersView> &noSpace,
                                  CharactersView name, const PackedLetters &letters)
{
    if (const auto origin = FirstInSeries(word, name, Round::Word, letters))
        return origin;
    return noSpace ? FirstInSeries(*noSpace, name, Round::NoSpace, letters) : std::nullopt;
}

} // namespace matcher

std::optional<Origin> FirstOrigin(CharactersView word, CharactersView name, const PackedLetters &letters)
{
    if (!matcher::HasSpace(word))
        return matcher::FirstInList(word, std::nullopt, name, letters);
    // A named local, because the view passed on refers to its storage.
    const Characters noSpace = matcher::NoSpace(word);
    return matcher::FirstInList(word, CharactersView(noSpace), name, letters);
}

} // namespace typonaut
