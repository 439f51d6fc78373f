#include "Matcher.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

typonaut::Characters WordNumber(std::size_t i)
{
    std::string word = "w";
    for (; i > 0; i /= 26)
        word += char('a' + i % 26);
    typonaut::Characters characters;
    typonaut::ToCharacters(word, false, characters);
    return characters;
}

// Whether the word numbered `i` holds itself in its list, as every word
// with a letter does.
bool Holds(typonaut::Matcher &matcher, std::size_t i)
{
    bool holds = false;
    matcher.match(WordNumber(i), [&](std::size_t word, const typonaut::Origin &) { holds = holds || word == i; });
    return holds;
}

} // namespace

// Words or an index past the limit are refused with std::bad_alloc, as a
// list too big for memory is, and the words stay whole: a matcher made of
// them within a limit holds every word added.
TEST(Matcher, RefusesToGrowPastItsMemoryLimit)
{
    constexpr std::size_t Count = 5000;
    struct Row {
        const char *name;
        bool inIndex;
    };
    for (const Row &row : {Row{"adding words", false}, Row{"indexing them", true}}) {
        SCOPED_TRACE(row.name);
        typonaut::Matcher::Words words;
        words.setMemoryLimit(row.inIndex ? ~std::size_t(0) : 16384);
        std::size_t added = 0;
        try {
            for (; added < Count; ++added)
                words.add(WordNumber(added));
        } catch (const std::bad_alloc &) {
        }
        ASSERT_EQ(added < Count, !row.inIndex);
        ASSERT_GT(added, 0u);
        // With room for the words alone.
        words.setMemoryLimit(words.heldBytes());
        EXPECT_THROW(typonaut::Matcher matcher(std::move(words)), std::bad_alloc);

        words.setMemoryLimit(~std::size_t(0));
        typonaut::Matcher matcher(std::move(words));
        EXPECT_TRUE(Holds(matcher, 0));
        EXPECT_TRUE(Holds(matcher, added - 1));
    }
}

// A word equal to the name is found without a look-up of the name's own
// hash when no word is one longer: by its multiset, by a deletion at a
// letter, or among many anagrams by the exchange of two equal characters.
TEST(Matcher, FindsAWordEqualToTheName)
{
    struct Row {
        const char *name;
        std::vector<std::string> words;
        std::u32string letters;
        std::string text; // the name
        std::vector<std::size_t> found;
    };
    const Row rows[] = {
        {"two equal characters, few anagrams", {"aab", "xyz"}, U"z", "aab", {0}},
        {"two equal characters, more anagrams than exchanges", {"aab", "aba", "baa", "aab"}, U"z", "aab",
         {0, 1, 2, 3}},
        {"one letter", {"a"}, U"a", "a", {0}},
        {"one character, not a letter", {"b"}, U"a", "b", {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        typonaut::Matcher::Words words(typonaut::PackedLetters(row.letters, false));
        typonaut::Characters characters;
        for (const std::string &word : row.words) {
            ASSERT_TRUE(typonaut::ToCharacters(word, false, characters));
            words.add(characters);
        }
        typonaut::Matcher matcher(std::move(words));
        ASSERT_TRUE(typonaut::ToCharacters(row.text, false, characters));
        std::vector<std::size_t> found;
        matcher.match(characters, [&](std::size_t word, const typonaut::Origin &) { found.push_back(word); });
        EXPECT_EQ(found, row.found);
    }
}
