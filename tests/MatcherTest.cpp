#include "Matcher.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <string>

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
// list too big for memory is, and the matcher stays whole: it matches
// nothing until it is built again within a limit, then every word added.
TEST(Matcher, RefusesToGrowPastItsMemoryLimit)
{
    constexpr std::size_t Words = 5000;
    struct Row {
        const char *name;
        bool inBuild;
    };
    for (const Row &row : {Row{"adding words", false}, Row{"building the index", true}}) {
        SCOPED_TRACE(row.name);
        typonaut::Matcher matcher;
        matcher.setMemoryLimit(row.inBuild ? ~std::size_t(0) : 16384);
        std::size_t added = 0;
        try {
            for (; added < Words; ++added)
                matcher.add(WordNumber(added));
        } catch (const std::bad_alloc &) {
        }
        ASSERT_EQ(added < Words, !row.inBuild);
        ASSERT_GT(added, 0u);
        // With room for the words alone, and once built when it can be.
        const std::size_t words = matcher.heldBytes();
        matcher.setMemoryLimit(~std::size_t(0));
        if (row.inBuild) {
            matcher.build();
            EXPECT_TRUE(Holds(matcher, 0));
        }
        matcher.setMemoryLimit(words);
        EXPECT_THROW(matcher.build(), std::bad_alloc);
        EXPECT_FALSE(Holds(matcher, 0));

        matcher.setMemoryLimit(~std::size_t(0));
        matcher.build();
        EXPECT_TRUE(Holds(matcher, 0));
        EXPECT_TRUE(Holds(matcher, added - 1));
    }
}
