/*
 * Checks the list of one-edit misspellings of a word: which entries it holds, in what order and
 * how many. A round runs through deletions, substitutions position by position, insertions place
 * by place and then exchanges of two positions; a word with spaces gets a second round, made from
 * the word without them. Small lists are spelled out by hand, and longer ones are put together
 * from EditSeriesOf, which gives one round. The streamed entries are held against the built list,
 * the pulled ones against the streamed, and the computed sizes against real lengths or exact
 * decimal texts.
 */
#include "EditSeriesOf.h"
#include "EntryCursor.h"
#include "Encodings.h"
#include "MisspellList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <tuple>
#include <string>
#include <vector>

using typonaut::BuildMisspellList;
using typonaut::EditSeriesSize;
using typonaut::MisspellList;
using typonaut::StreamMisspellList;

namespace {

std::vector<std::string> Letters()
{
    std::vector<std::string> letters;
    for (char c = 'a'; c <= 'z'; ++c)
        letters.emplace_back(1, c);
    return letters;
}

template <typename List, typename Value>
long Occurrences(const List &list, const Value &value)
{
    return std::count(list.begin(), list.end(), value);
}

} // namespace

TEST(EditSeriesSize, MatchesTableAndRealLists)
{
    // A letter alphabet "x": S(n, 1) = n(n - 1)/2 + 3n + 1.
    EXPECT_EQ(EditSeriesSize(4, 1), 19u);
    // Each size adds n deletions, 26n substitutions, 26(n + 1) insertions and n(n - 1)/2
    // exchanges. For n = 3 that is 3 + 78 + 104 + 3 = 188. The empty word has a single place to
    // insert at, hence 26.
    const std::vector<std::pair<std::size_t, std::size_t>> table = {
        {0, 26}, {1, 79}, {2, 133}, {3, 188}, {4, 244}, {5, 301}, {10, 601}, {20, 1276}};
    const std::string letters = "abcdefghijklmnopqrstuvwxyz";
    for (const auto &[n, size] : table) {
        SCOPED_TRACE(n);
        EXPECT_EQ(EditSeriesSize(n), size);
        EXPECT_EQ(EditSeriesOf(std::string_view(letters).substr(0, n)).size(), size);
        EXPECT_EQ(EditSeriesOf(std::u32string_view(U"abcdefghijklmnopqrstuvwxyz").substr(0, n)).size(), size);
    }
}

TEST(BuildMisspellList, WorkedExampleAbInFullOrder)
{
    std::vector<std::string> expected = {"b", "a"};
    for (const auto &c : Letters())
        expected.push_back(c + "b");
    for (const auto &c : Letters())
        expected.push_back("a" + c);
    for (const auto &c : Letters())
        expected.push_back(c + "ab");
    for (const auto &c : Letters())
        expected.push_back("a" + c + "b");
    for (const auto &c : Letters())
        expected.push_back("ab" + c);
    // An exchange swaps two positions, neighbours or not, so two letters give one exchange and a
    // single letter gives none.
    expected.push_back("ba");

    const auto list = BuildMisspellList("ab");
    EXPECT_EQ(list, expected);
    EXPECT_EQ(list.size(), 133u);
    // Duplicates stay.
    EXPECT_EQ(Occurrences(list, "ab"), 2);
    // An a put before the word and an a put after its first letter both spell "aab"; "abb" arises
    // the same way around the b.
    EXPECT_EQ(Occurrences(list, "aab"), 2);
    EXPECT_EQ(Occurrences(list, "abb"), 2);
}

TEST(BuildMisspellList, OneLetterWordInFullOrder)
{
    std::vector<std::string> expected = {""};
    for (const auto &c : Letters())
        expected.push_back(c);
    for (const auto &c : Letters())
        expected.push_back(c + "a");
    for (const auto &c : Letters())
        expected.push_back("a" + c);
    EXPECT_EQ(BuildMisspellList("a"), expected);
}

TEST(BuildMisspellList, SizesOfEdgeWords)
{
    struct Case {
        std::string word;
        std::size_t size;
    };
    // A sum stands for two rounds. "a  b" has 4 positions, 244 entries, and then "ab" adds 133.
    // Three spaces give 188, and the empty word left without them adds 26. A tab is a position but
    // not a space, so it brings no second round.
    const std::vector<Case> cases = {
        {"a", 79}, {"A", 79}, {"cat", 188}, {" ", 79 + 26}, {"a b", 188 + 133},
        {"a  b", 244 + 133}, {" cat", 244 + 188}, {"\t", 79}, {"\xE9t", 133}, {"   ", 188 + 26},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(BuildMisspellList(c.word).size(), c.size);
        EXPECT_EQ(typonaut::MisspellListSize(typonaut::PositionedWord<char>(c.word)), c.size);
    }
}

TEST(BuildMisspellList, CapitalIsNeverPutBack)
{
    // Substitution draws from a to z, so the capital cannot be put back, while a lower-case word
    // does turn up in its own list.
    const auto list = BuildMisspellList("A");
    EXPECT_EQ(Occurrences(list, "A"), 0);
    EXPECT_EQ(list.front(), "");
}

TEST(BuildMisspellList, WordItselfComesFromSubstitutionAndExchange)
{
    // Replacing a letter by itself gives the word again, once for each of the three positions.
    // Exchanging different letters changes the word, but exchanging the two equal letters of "aa"
    // does not, and exchanges come last.
    EXPECT_EQ(Occurrences(BuildMisspellList("cat"), "cat"), 3);
    EXPECT_EQ(BuildMisspellList("aa").back(), "aa");
}

TEST(BuildMisspellList, NoSpaceRoundIsTheWordWithoutItsSpaces)
{
    struct Case {
        std::string word, noSpace;
    };
    for (const Case &c : std::vector<Case>{{"a b", "ab"}, {"a  b", "ab"}, {" cat", "cat"}, {" ", ""}}) {
        SCOPED_TRACE(c.word);
        auto expected = EditSeriesOf(c.word);
        const auto noSpace = EditSeriesOf(c.noSpace);
        expected.insert(expected.end(), noSpace.begin(), noSpace.end());
        EXPECT_EQ(BuildMisspellList(c.word), expected);
    }
    // Spaces take part in the first round like any character.
    const auto first = EditSeriesOf("a b");
    EXPECT_EQ(first[1], "ab");
    EXPECT_EQ(first.back(), "ab ");
    EXPECT_EQ(Occurrences(first, "azb"), 1);
    EXPECT_EQ(Occurrences(first, "a zb"), 1);
}

TEST(BuildMisspellList, SpacesOnlyEndWithTheAlphabet)
{
    const auto list = BuildMisspellList(" ");
    const std::vector<std::string> tail(list.end() - 26, list.end());
    EXPECT_EQ(tail, Letters());
}

// In the list of a two-position word: its 2 deletions, then 26
// substitutions at position 1 and 26 at position 2, then the insertions.
constexpr std::size_t FirstSubstitutionAt1 = 2;
constexpr std::size_t FirstSubstitutionAt2 = 2 + 26;
// The 2 deletions and 52 substitutions take the indexes 0 to 53, so index 54 is the first
// insertion, an a before the word.
constexpr std::size_t FirstInsertionAt1 = 2 + 2 * 26;

TEST(BuildMisspellList, ByteAboveAsciiIsOnePosition)
{
    const std::string word = "\xE9t";
    const auto list = BuildMisspellList(word);
    EXPECT_EQ(list[0], "t");
    EXPECT_EQ(list[1], "\xE9");
    EXPECT_EQ(list[FirstSubstitutionAt1], "at");
    // The literal is split because a hex escape takes in all hex digits that follow it, and the a
    // would become part of the escape.
    EXPECT_EQ(list[FirstSubstitutionAt2], "\xE9" "a");
    EXPECT_EQ(list.back(), "t\xE9");
    EXPECT_EQ(Occurrences(list, word), 1); // only "t" at 2
}

TEST(BuildMisspellList, CodePointAboveBmpIsOnePosition)
{
    const std::u32string word = U"\U0001F600a";
    const auto list = BuildMisspellList(word);
    ASSERT_EQ(list.size(), 133u);
    EXPECT_EQ(list[0], U"a");
    EXPECT_EQ(list[1], U"\U0001F600");
    EXPECT_EQ(list[FirstSubstitutionAt1], U"aa");
    EXPECT_EQ(list[FirstInsertionAt1], U"a\U0001F600a");
    EXPECT_EQ(list.back(), U"a\U0001F600");
    for (const auto &entry : list)
        EXPECT_LE(std::count(entry.begin(), entry.end(), U'\U0001F600'), 1);
    // Non-ASCII letters never count as a space.
    EXPECT_EQ(BuildMisspellList(U"a\u00A0b").size(), 188u);
}

TEST(StreamMisspellList, GivesTheSameEntriesAsTheList)
{
    for (const std::u32string word : {U"x", U"cat", U"a b", U" ", U"\u00E9t\U0001F600 z"}) {
        MisspellList<char32_t> streamed;
        EXPECT_TRUE(StreamMisspellList(word, [&](std::u32string_view entry) {
            streamed.emplace_back(entry);
            return true;
        }));
        EXPECT_EQ(streamed, BuildMisspellList(word));
    }
}

TEST(StreamMisspellList, ConsumerStopsTheRun)
{
    const std::string word = "a b";
    // The consumer keeps the entry it refuses, so a stop at n leaves n entries. 188 is the last
    // entry of the round with the space and 321 = 188 + 133 the last of all; refusing even that
    // one must make the run report false.
    const auto full = BuildMisspellList(word);
    // Stop in each series of the first round and inside the round without spaces.
    for (std::size_t stopAt : {1u, 3u, 100u, 187u, 188u, 200u, 321u}) {
        SCOPED_TRACE(stopAt);
        std::vector<std::string> got;
        const bool finished = StreamMisspellList(word, [&](std::string_view entry) {
            got.emplace_back(entry);
            return got.size() < stopAt;
        });
        EXPECT_EQ(finished, false);
        EXPECT_EQ(got, std::vector<std::string>(full.begin(), full.begin() + stopAt));
    }
}

TEST(EntryCursor, PullsTheEntriesThatTheStreamPushes)
{
    const struct {
        const char *name;
        std::string word;
        // No value means a to z. That differs from an empty alphabet, which leaves just the
        // deletions and exchanges.
        std::optional<std::u32string> alphabet;
    } cases[] = {
        {"empty word", "", {}},
        {"one letter", "x", {}},
        {"a..z", "cat", {}},
        {"spaces", "a b c", {}},
        {"only spaces", "  ", {}},
        {"characters of several bytes", "\xC3\xA9t\xF0\x9F\x98\x80 z", U"\u00E9a\U0001F600"},
        {"one letter alphabet", "ab", U"a"},
        {"no letters", "a b", U""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto letters = c.alphabet ? typonaut::Utf8Letters(*c.alphabet) : typonaut::Letters<char>::AToZ();
        // The result is dereferenced unchecked, so the words in the table must be valid UTF-8.
        const typonaut::PositionedWord<char> word = *typonaut::Utf8Word(c.word);
        using Labelled = std::tuple<std::string, typonaut::Origin, std::string>;
        std::vector<Labelled> pushed, pulled;
        typonaut::StreamMisspellEntries(
            word,
            [&](const typonaut::Entry<char> &entry) {
                pushed.emplace_back(entry.str(), entry.origin(), entry.letter());
                return true;
            },
            letters);
        typonaut::EntryCursor<char> cursor(word, letters);
        while (const auto entry = cursor.next())
            pulled.emplace_back(entry->str(), entry->origin(), entry->letter());
        EXPECT_FALSE(cursor.next()) << "an ended cursor stays ended";
        EXPECT_EQ(pulled.size(), pushed.size());
        EXPECT_TRUE(pulled == pushed);
    }
}

TEST(MisspellListSizeText, ExactPast64Bits)
{
    struct Case {
        std::size_t positions, spaces, letters;
        const char *size;
    };
    // The function takes counts and not a word, so sizes that no list could reach can be tested.
    // Spaces add the series of the positions without them: 3 positions with 1 space give 188 + 133
    // = 321. At 6000000000 positions each of the two series still fits in 64 bits, at about 1.8 *
    // 10^19, but their sum does not.
    const Case cases[] = {
        {0, 0, 26, "26"},
        {3, 0, 26, "188"},
        {3, 1, 26, "321"},
        {4294967297, 0, 26, "9223372266635526223"},  // n(n - 1) alone passes 64 bits
        {6000000000, 1, 26, "36000000624000000000"}, // the size itself does
        {std::size_t(-1), 0, 26, "170141183460469232681694623511926013926"},
        {3, 0, 37, "265"},                           // ldh
        {3, 1, 1, "21"},                             // one letter
        // Two series of 2^127 each pass 128 bits, the largest alphabet or not.
        {std::size_t(-1), 1, 26, "340282366920938465344942502950142476185"},
        {std::size_t(-1), 1, 1112063, "340282366921020519192700485944739635205"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.positions) + " positions, " + std::to_string(c.letters) + " letters");
        EXPECT_EQ(typonaut::MisspellListSizeText(c.positions, c.spaces, c.letters), c.size);
    }
}
