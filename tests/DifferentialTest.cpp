// Random words, each list compared entry by entry with the reference list.
// Replay a failure with TYPONAUT_SEED=<seed printed>.

#include "ReferenceList.h"
#include "Encodings.h"
#include "FirstOccurrences.h"
#include "Matcher.h"
#include "MisspellList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <cstdlib>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int WordsPerKind = 2500;
constexpr std::size_t MaxLength = 40;

std::uint64_t Seed()
{
    if (const char *given = std::getenv("TYPONAUT_SEED"))
        return std::strtoull(given, nullptr, 10);
    return std::random_device{}() ^ (std::uint64_t(std::random_device{}()) << 32);
}

template <typename Char>
std::vector<Char> Alphabet(const std::vector<char32_t> &beyondAscii)
{
    std::vector<Char> alphabet = {Char(' '), Char(' '), Char(' '), Char('\t'), Char('\0')};
    for (char c = 'a'; c <= 'z'; ++c)
        alphabet.push_back(Char(c));
    for (char c = 'A'; c <= 'Z'; ++c)
        alphabet.push_back(Char(c));
    for (char c = '0'; c <= '9'; ++c)
        alphabet.push_back(Char(c));
    for (char32_t c : beyondAscii)
        alphabet.push_back(Char(c));
    return alphabet;
}

template <typename Char>
std::string Describe(const std::basic_string<Char> &word)
{
    std::ostringstream out;
    out << "word of " << word.size() << " positions:";
    for (Char c : word)
        out << ' ' << std::hex << std::uint32_t(std::make_unsigned_t<Char>(c));
    return out.str();
}

// The entry that the origin's edit makes of the word of its round.
template <typename Text>
Text ApplyOrigin(const Text &word, const typonaut::Origin &o)
{
    Text w = word;
    if (o.round == typonaut::Round::NoSpace)
        w.erase(std::remove(w.begin(), w.end(), typename Text::value_type(' ')), w.end());
    const typename Text::value_type letter(o.letter);
    switch (o.series) {
    case typonaut::Series::Deletion:
        return w.erase(o.p - 1, 1);
    case typonaut::Series::Substitution:
        return w.replace(o.p - 1, 1, 1, letter);
    case typonaut::Series::Insertion:
        return w.insert(o.p - 1, 1, letter);
    case typonaut::Series::Exchange:
        std::swap(w.at(o.p - 1), w.at(o.q - 1));
        return w;
    }
    return {};
}

// List order: round, series, p, then the letter or q.
std::tuple<int, int, std::size_t, std::size_t> OrderKey(const typonaut::Origin &o)
{
    return {int(o.round), int(o.series), o.p, o.series == typonaut::Series::Exchange ? o.q : std::size_t(o.letter)};
}

// Each label's edit gives its entry, and the labels come in list order,
// with q and the letter set only where they belong.
template <typename Char>
void CheckOrigins(const std::basic_string<Char> &word)
{
    bool first = true;
    typonaut::Origin last;
    std::size_t i = 0;
    typonaut::StreamMisspellEntries(typonaut::PositionedWord<Char>(word), [&](const typonaut::Entry<Char> &entry) {
        const typonaut::Origin &o = entry.origin();
        EXPECT_EQ(entry.str(), ApplyOrigin(word, o)) << "entry " << i << " of " << Describe(word);
        EXPECT_EQ(o.q != 0, o.series == typonaut::Series::Exchange) << "entry " << i;
        EXPECT_EQ(o.letter != 0, o.series == typonaut::Series::Substitution || o.series == typonaut::Series::Insertion)
            << "entry " << i;
        if (!first) {
            EXPECT_LT(OrderKey(last), OrderKey(o)) << "entry " << i << " of " << Describe(word);
        }
        first = false;
        last = o;
        ++i;
        return !::testing::Test::HasFailure();
    });
}

template <typename Char>
void CompareRandomWords(const std::vector<Char> &alphabet, std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<std::size_t> length(0, MaxLength);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    for (int w = 0; w < WordsPerKind; ++w) {
        std::basic_string<Char> word;
        for (std::size_t n = length(random); n > 0; --n)
            word.push_back(alphabet[pick(random)]);

        const auto expected = ReferenceMisspellList(word);
        std::vector<std::basic_string<Char>> streamed;
        typonaut::StreamMisspellList(word, [&](std::basic_string_view<Char> entry) {
            streamed.emplace_back(entry);
            return true;
        });

        const std::size_t spaces = std::size_t(std::count(word.begin(), word.end(), Char(' ')));
        const std::size_t size =
            ReferenceSeriesSize(word.size()) + (spaces > 0 ? ReferenceSeriesSize(word.size() - spaces) : 0);
        ASSERT_EQ(expected.size(), size) << Describe(word);
        ASSERT_EQ(streamed.size(), size) << Describe(word);
        for (std::size_t i = 0; i < size; ++i)
            ASSERT_EQ(streamed[i], expected[i]) << "entry " << i << " of " << Describe(word);
        if (!word.empty()) {
            ASSERT_EQ(typonaut::BuildMisspellList(word), expected) << Describe(word);
        }
        CheckOrigins(word);
        ASSERT_FALSE(::testing::Test::HasFailure());
    }
}

} // namespace

TEST(Differential, EightBitWords)
{
    const std::uint64_t seed = Seed();
    SCOPED_TRACE("TYPONAUT_SEED=" + std::to_string(seed));
    CompareRandomWords(Alphabet<char>({0x80, 0xA0, 0xC9, 0xE9, 0xFF}), seed);
}

TEST(Differential, UnicodeWords)
{
    const std::uint64_t seed = Seed();
    SCOPED_TRACE("TYPONAUT_SEED=" + std::to_string(seed));
    CompareRandomWords(Alphabet<char32_t>({0xA0, 0xE9, 0x3000, 0x4E2D, 0xFFFD, 0x10000, 0x1F600, 0x10FFFF}), seed);
}

namespace {

std::string Utf8Of(std::u32string_view text)
{
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
        } else if (c < 0x10000) {
            out += {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
        } else {
            out += {char(0xF0 | (c >> 18)), char(0x80 | ((c >> 12) & 0x3F)), char(0x80 | ((c >> 6) & 0x3F)),
                    char(0x80 | (c & 0x3F))};
        }
    }
    return out;
}

std::u16string Utf16Of(std::u32string_view text)
{
    std::u16string out;
    for (char32_t c : text) {
        if (c < 0x10000) {
            out += char16_t(c);
        } else {
            out += char16_t(0xD800 + ((c - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return out;
}

} // namespace

// A character of several units is one position in UTF-8 and in UTF-16: the
// lists are those of the code points, encoded.
TEST(Differential, EncodedWordsGiveTheCodePointList)
{
    const std::uint64_t seed = Seed();
    SCOPED_TRACE("TYPONAUT_SEED=" + std::to_string(seed));
    const std::vector<char32_t> alphabet = {U' ', U'a', U'z', U'Q', 0xE9, 0x4E2D, 0xFFFD, 0x1F600, 0x10FFFF};
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<std::size_t> length(0, 12), pick(0, alphabet.size() - 1);
    for (int w = 0; w < 300; ++w) {
        std::u32string word;
        for (std::size_t n = length(random); n > 0; --n)
            word.push_back(alphabet[pick(random)]);
        std::vector<std::string> utf8;
        std::vector<std::u16string> utf16;
        for (const auto &entry : ReferenceMisspellList(word)) {
            utf8.push_back(Utf8Of(entry));
            utf16.push_back(Utf16Of(entry));
        }
        const auto positioned = typonaut::Utf8Word(Utf8Of(word));
        ASSERT_TRUE(positioned) << Describe(word);
        ASSERT_EQ(typonaut::BuildMisspellList(*positioned), utf8) << Describe(word);
        ASSERT_EQ(typonaut::BuildMisspellList(typonaut::Utf16Word(Utf16Of(word))), utf16) << Describe(word);
    }
}

TEST(Encodings, Utf8WordRefusesWhatIsNotStrictUtf8)
{
    for (const char *bytes : {"\xFF", "a\x80", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE6\x97"})
        EXPECT_FALSE(typonaut::Utf8Word(bytes)) << bytes;
    EXPECT_EQ(typonaut::Utf8Word("\xC3\xA9t\xE6\x97\xA5")->size(), 3u);
}

TEST(Encodings, LoneSurrogateStandsAsReplacementCharacter)
{
    const auto word = typonaut::Utf16Word(u"\xD800" "a\xDC00\xD83D\xDE00");
    EXPECT_EQ(word.size(), 4u);
    EXPECT_EQ(word.text(), u"\uFFFDa\uFFFD\xD83D\xDE00");
}

namespace {

// Set-based de-duplication against the rule that needs only the word.
template <typename Char>
void CompareFirstOccurrences(const std::basic_string<Char> &word)
{
    const typonaut::PositionedWord<Char> positioned(word);
    const typonaut::FirstOccurrences<Char> firsts(positioned);
    std::set<std::basic_string<Char>> seen;
    std::size_t i = 0;
    typonaut::StreamMisspellEntries(positioned, [&](const typonaut::Entry<Char> &entry) {
        const bool first = seen.insert(entry.str()).second;
        EXPECT_EQ(firsts.isFirst(entry.origin()), first) << "entry " << i << " of " << Describe(word);
        ++i;
        return !::testing::Test::HasFailure();
    });
}

} // namespace

TEST(Differential, FirstOccurrencesFromTheWordAlone)
{
    const std::uint64_t seed = Seed();
    SCOPED_TRACE("TYPONAUT_SEED=" + std::to_string(seed));
    // Few characters, so that runs, repeats and spaces are frequent.
    const std::vector<char32_t> alphabet = {U' ', U' ', U'a', U'a', U'b', U'z', U'A', 0xE9};
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<std::size_t> length(0, 14), pick(0, alphabet.size() - 1);
    for (int w = 0; w < 3000 && !::testing::Test::HasFailure(); ++w) {
        std::u32string word;
        for (std::size_t n = length(random); n > 0; --n)
            word.push_back(alphabet[pick(random)]);
        CompareFirstOccurrences(word);
    }
    for (const char *word : {" ", "  ", "a a", "aa aa", "a  b", " a", "a ", "ba ab"})
        CompareFirstOccurrences(std::string(word));
}

// The matcher against making each list and looking the name up in it, on
// words and names over a few characters, so that hits are frequent.
TEST(Differential, MatcherFindsExactlyTheListsThatHoldAName)
{
    const std::uint64_t seed = Seed();
    SCOPED_TRACE("TYPONAUT_SEED=" + std::to_string(seed));
    const std::vector<std::string> alphabet = {" ", "a", "a", "b", "A", "\xC3\xA9"};
    std::mt19937_64 random(seed);
    const auto randomText = [&](std::size_t longest) {
        std::string text;
        for (std::size_t n = random() % (longest + 1); n > 0; --n)
            text += alphabet[random() % alphabet.size()];
        return text;
    };
    for (int round = 0; round < 40; ++round) {
        std::vector<std::string> words;
        for (int w = 0; w < 12; ++w)
            words.push_back(randomText(6));
        typonaut::Matcher matcher;
        typonaut::Characters characters;
        for (const auto &word : words) {
            ASSERT_TRUE(typonaut::ToCharacters(word, false, characters));
            matcher.add(characters);
        }
        matcher.build();

        // Names: random ones, and entries of the words' lists.
        std::vector<std::string> names;
        for (int i = 0; i < 150; ++i)
            names.push_back(randomText(7));
        for (const auto &word : words) {
            const auto list = typonaut::BuildMisspellList(*typonaut::Utf8Word(word));
            for (int i = 0; i < 10; ++i)
                names.push_back(list[random() % list.size()]);
        }
        for (const auto &name : names) {
            std::vector<std::pair<std::size_t, typonaut::Origin>> expected, found;
            for (std::size_t w = 0; w < words.size(); ++w) {
                typonaut::StreamMisspellEntries(*typonaut::Utf8Word(words[w]), [&](const typonaut::Entry<char> &entry) {
                    if (entry.str() != name)
                        return true;
                    expected.emplace_back(w, entry.origin());
                    return false;
                });
            }
            ASSERT_TRUE(typonaut::ToCharacters(name, false, characters));
            matcher.match(characters, [&](std::size_t w, const typonaut::Origin &o) { found.emplace_back(w, o); });
            ASSERT_EQ(found.size(), expected.size()) << "name '" << name << "'";
            for (std::size_t i = 0; i < found.size(); ++i) {
                ASSERT_EQ(found[i].first, expected[i].first) << "name '" << name << "'";
                ASSERT_TRUE(found[i].second == expected[i].second)
                    << "name '" << name << "' in the list of '" << words[found[i].first] << "'";
            }
        }
    }
}
