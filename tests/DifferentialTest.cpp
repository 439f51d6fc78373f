// Random words and alphabets, each list compared entry by entry with the
// reference list. Replay a failure with TYPONAUT_SEED=<seed printed>.

#include "ReferenceList.h"
#include "SeededRandom.h"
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
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

constexpr int WordsPerKind = 2500;
constexpr std::size_t MaxLength = 40;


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
std::string Describe(const std::basic_string<Char> &word, const std::u32string &letters = {})
{
    std::ostringstream out;
    out << "word of " << word.size() << " positions:";
    for (Char c : word)
        out << ' ' << std::hex << std::uint32_t(std::make_unsigned_t<Char>(c));
    if (!letters.empty()) {
        out << ", alphabet:";
        for (char32_t c : letters)
            out << ' ' << std::hex << std::uint32_t(c);
    }
    return out.str();
}

// An alphabet of 1 to 8 characters of `pool` (none U+0000), each once, in
// a random order; or, one time in four, none, for a..z.
template <typename Random>
std::u32string RandomLetters(Random &random, const std::vector<char32_t> &pool)
{
    std::u32string letters;
    if (random() % 4 == 0)
        return letters;
    for (std::size_t k = 1 + random() % 8; k > 0; --k) {
        const char32_t c = pool[random() % pool.size()];
        if (c != 0 && letters.find(c) == std::u32string::npos)
            letters.push_back(c);
    }
    return letters.empty() ? U"a" : letters;
}

std::u32string LettersOrAToZ(const std::u32string &letters)
{
    return letters.empty() ? U"abcdefghijklmnopqrstuvwxyz" : letters;
}

// The alphabet in the encoding of words of Char, one unit a character.
typonaut::Letters<char> LettersOf(const std::u32string &letters, char)
{
    return letters.empty() ? typonaut::Letters<char>::AToZ() : typonaut::ByteLetters(letters);
}
typonaut::Letters<char32_t> LettersOf(const std::u32string &letters, char32_t)
{
    return letters.empty() ? typonaut::Letters<char32_t>::AToZ() : typonaut::Utf32Letters(letters);
}

template <typename Char>
std::basic_string<Char> TextOf(const std::u32string &letters)
{
    std::basic_string<Char> text;
    for (char32_t c : LettersOrAToZ(letters))
        text.push_back(Char(c));
    return text;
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

// List order: round, series, p, then the letter's place in the alphabet or q.
std::tuple<int, int, std::size_t, std::size_t> OrderKey(const typonaut::Origin &o, const std::u32string &letters)
{
    return {int(o.round), int(o.series), o.p,
            o.series == typonaut::Series::Exchange ? o.q : LettersOrAToZ(letters).find(o.letter)};
}

// Each label's edit gives its entry, and the labels come in list order,
// with q and the letter set only where they belong.
template <typename Char>
void CheckOrigins(const std::basic_string<Char> &word, const std::u32string &letters)
{
    bool first = true;
    typonaut::Origin last;
    std::size_t i = 0;
    const auto encoded = LettersOf(letters, Char());
    typonaut::StreamMisspellEntries(
        typonaut::PositionedWord<Char>(word),
        [&](const typonaut::Entry<Char> &entry) {
            const typonaut::Origin &o = entry.origin();
            EXPECT_EQ(entry.str(), ApplyOrigin(word, o)) << "entry " << i << " of " << Describe(word, letters);
            EXPECT_EQ(o.q != 0, o.series == typonaut::Series::Exchange) << "entry " << i;
            EXPECT_EQ(o.letter != 0,
                      o.series == typonaut::Series::Substitution || o.series == typonaut::Series::Insertion)
                << "entry " << i;
            if (!first) {
                EXPECT_LT(OrderKey(last, letters), OrderKey(o, letters))
                    << "entry " << i << " of " << Describe(word, letters);
            }
            first = false;
            last = o;
            ++i;
            return !::testing::Test::HasFailure();
        },
        encoded);
}

// A short word's entries spelled in fixed-size copies are the list's, and
// no copy writes past the room it was given: for each entry on its own,
// and for the whole list written in rooms that a sink hands out, with one
// and two units of line end, and a sink that stops it.
template <typename Unit>
void CompareShortSpelling(const typonaut::PositionedWord<Unit> &word, const typonaut::Letters<Unit> &letters,
                          const std::vector<std::basic_string<Unit>> &expected, const std::string &described)
{
    using View = std::basic_string_view<Unit>;
    static constexpr std::size_t Slack = typonaut::ShortUnits<Unit>, Guard = 16;
    static constexpr Unit Untouched = Unit(1); // in none of the words or alphabets here
    const auto untouched = [&](const Unit *from, const Unit *to) {
        return std::all_of(from, to, [&](Unit u) { return u == Untouched; });
    };
    if (word.text().size() > Slack)
        return;
    std::size_t i = 0;
    typonaut::StreamMisspellEntries(
        word,
        [&](const typonaut::Entry<Unit> &entry) {
            std::vector<Unit> room(entry.size() + Slack + Guard, Untouched);
            const Unit *end = entry.copyShortTo(room.data());
            EXPECT_EQ(View(room.data(), std::size_t(end - room.data())), View(expected.at(i)))
                << "entry " << i << " of " << described;
            EXPECT_TRUE(untouched(room.data() + entry.size() + Slack, room.data() + room.size()))
                << "entry " << i << " of " << described << " wrote past its room";
            ++i;
            return !::testing::Test::HasFailure();
        },
        letters);
    if (!word.oneUnitEach())
        return;
    const Unit lf[] = {Unit('\n')}, crlf[] = {Unit('\r'), Unit('\n')};
    for (const View end : {View(lf, 1), View(crlf, 2)}) {
        std::basic_string<Unit> lines;
        for (const auto &entry : expected)
            (lines += entry) += end;
        struct Sink {
            std::size_t stopAt; // rooms handed out before it stops
            std::basic_string<Unit> spelled = {};
            std::vector<Unit> room = {};
            std::size_t asked = 0, rooms = 0;
            Unit *reserve(std::size_t units)
            {
                EXPECT_LE(units, 2048u);
                if (rooms++ == stopAt)
                    return nullptr;
                room.assign(units + Guard, Untouched);
                asked = units;
                return room.data();
            }
            void commit(Unit *end)
            {
                EXPECT_LE(std::size_t(end - room.data()), asked);
                EXPECT_TRUE(std::all_of(room.begin() + std::ptrdiff_t(asked), room.end(),
                                        [](Unit u) { return u == Untouched; }))
                    << "wrote past its room";
                spelled.append(room.data(), end);
            }
        };
        Sink all{std::size_t(-1)};
        EXPECT_TRUE(typonaut::SpellShortList(word.text(), end, all, letters)) << described;
        EXPECT_EQ(all.spelled, lines) << described;
        Sink stopping{2};
        EXPECT_EQ(typonaut::SpellShortList(word.text(), end, stopping, letters), all.rooms <= 2) << described;
        EXPECT_EQ(lines.compare(0, stopping.spelled.size(), stopping.spelled), 0) << described;
    }
}

template <typename Char>
void CompareRandomWords(const std::vector<Char> &alphabet)
{
    SeededRandom seeded;
    std::mt19937_64 &random = seeded.engine;
    std::vector<char32_t> pool;
    for (Char c : alphabet)
        pool.push_back(char32_t(std::make_unsigned_t<Char>(c)));
    for (int w = 0; w < WordsPerKind; ++w) {
        const auto word = RandomText<std::basic_string<Char>>(random, alphabet, 0, MaxLength);
        // Half the time, letters from the word's own characters.
        std::vector<char32_t> own;
        for (Char c : word)
            own.push_back(char32_t(std::make_unsigned_t<Char>(c)));
        const std::u32string letters = RandomLetters(random, w % 2 && !own.empty() ? own : pool);
        const auto encoded = LettersOf(letters, Char());

        const auto expected = ReferenceMisspellList(word, TextOf<Char>(letters));
        std::vector<std::basic_string<Char>> streamed;
        typonaut::StreamMisspellList(
            word,
            [&](std::basic_string_view<Char> entry) {
                streamed.emplace_back(entry);
                return true;
            },
            encoded);

        const std::size_t k = LettersOrAToZ(letters).size();
        const std::size_t spaces = std::size_t(std::count(word.begin(), word.end(), Char(' ')));
        const std::size_t size =
            ReferenceSeriesSize(word.size(), k) + (spaces > 0 ? ReferenceSeriesSize(word.size() - spaces, k) : 0);
        ASSERT_EQ(expected.size(), size) << Describe(word, letters);
        ASSERT_EQ(streamed.size(), size) << Describe(word, letters);
        ASSERT_EQ(typonaut::MisspellListSizeText(word.size(), spaces, k), std::to_string(size));
        for (std::size_t i = 0; i < size; ++i)
            ASSERT_EQ(streamed[i], expected[i]) << "entry " << i << " of " << Describe(word, letters);
        ASSERT_EQ(typonaut::BuildMisspellList(word, encoded), expected) << Describe(word, letters);
        CheckOrigins(word, letters);
        CompareShortSpelling(typonaut::PositionedWord<Char>(word), encoded, expected, Describe(word, letters));
        ASSERT_FALSE(::testing::Test::HasFailure());
    }
}

} // namespace

TEST(Differential, EightBitWords)
{
    CompareRandomWords(Alphabet<char>({0x80, 0xA0, 0xC9, 0xE9, 0xFF}));
}

TEST(Differential, UnicodeWords)
{
    CompareRandomWords(Alphabet<char32_t>({0xA0, 0xE9, 0x3000, 0x4E2D, 0xFFFD, 0x10000, 0x1F600, 0x10FFFF}));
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

typonaut::Letters<char> Utf8LettersOf(const std::u32string &letters)
{
    return letters.empty() ? typonaut::Letters<char>::AToZ() : typonaut::Utf8Letters(letters);
}
typonaut::Letters<char16_t> Utf16LettersOf(const std::u32string &letters)
{
    return letters.empty() ? typonaut::Letters<char16_t>::AToZ() : typonaut::Utf16Letters(letters);
}

// The word in UTF-8 and in UTF-16 against the reference list of its code
// points, encoded: spelled in fixed-size copies and, with `whole`, as a
// whole list too.
void CompareEncodedLists(const std::u32string &word, const std::u32string &letters, bool whole)
{
    std::vector<std::string> utf8;
    std::vector<std::u16string> utf16;
    for (const auto &entry : ReferenceMisspellList(word, LettersOrAToZ(letters))) {
        utf8.push_back(Utf8Of(entry));
        utf16.push_back(Utf16Of(entry));
    }
    const auto utf8Word = typonaut::Utf8Word(Utf8Of(word));
    ASSERT_TRUE(utf8Word) << Describe(word, letters);
    const auto utf16Word = typonaut::Utf16Word(Utf16Of(word));
    const auto utf8Letters = Utf8LettersOf(letters);
    const auto utf16Letters = Utf16LettersOf(letters);
    if (whole) {
        ASSERT_EQ(typonaut::BuildMisspellList(*utf8Word, utf8Letters), utf8) << Describe(word, letters);
        ASSERT_EQ(typonaut::BuildMisspellList(utf16Word, utf16Letters), utf16) << Describe(word, letters);
    }
    CompareShortSpelling(*utf8Word, utf8Letters, utf8, Describe(word, letters));
    CompareShortSpelling(utf16Word, utf16Letters, utf16, Describe(word, letters));
}

} // namespace

// A character of several units is one position in UTF-8 and in UTF-16, and
// so is a letter: the lists are those of the code points, encoded.
TEST(Differential, EncodedWordsGiveTheCodePointList)
{
    SeededRandom seeded;
    std::mt19937_64 &random = seeded.engine;
    const std::vector<char32_t> alphabet = {U' ', U'a', U'z', U'Q', 0xE9, 0x4E2D, 0xFFFD, 0x1F600, 0x10FFFF};
    for (int w = 0; w < 300; ++w) {
        const auto word = RandomText<std::u32string>(random, alphabet, 0, 12);
        CompareEncodedLists(word, RandomLetters(random, alphabet), true);
        ASSERT_FALSE(::testing::Test::HasFailure());
    }
}

// Short words of one unit a character (ASCII in UTF-8 and UTF-16), up to
// the longest that is spelled in fixed-size copies and one past it, with
// letters of one to four units.
TEST(Differential, ShortWordsSpelledInFixedSizeCopies)
{
    SeededRandom seeded;
    std::mt19937_64 &random = seeded.engine;
    const std::vector<char32_t> alphabet = {U' ', U' ', U'a', U'a', U'b', U'Q'};
    const std::vector<char32_t> pool = {U' ', U'a', U'b', 0xE9, 0x4E2D, 0x1F600};
    for (int w = 0; w < 400; ++w) {
        const auto word = RandomText<std::u32string>(random, alphabet, 0, typonaut::ShortUnits<char> + 1);
        CompareEncodedLists(word, RandomLetters(random, pool), false);
        ASSERT_FALSE(::testing::Test::HasFailure());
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

// Set-based de-duplication against the rule that needs only the word, and
// against the count of first entries of each round and series made from
// the word alone.
template <typename Unit>
void CompareFirstOccurrences(const typonaut::PositionedWord<Unit> &positioned, const typonaut::Letters<Unit> &letters,
                             const std::string &described)
{
    const typonaut::FirstOccurrences<Unit> firsts(positioned, letters);
    std::set<std::basic_string<Unit>> seen;
    typonaut::FirstCounts listed;
    std::size_t i = 0;
    typonaut::StreamMisspellEntries(
        positioned,
        [&](const typonaut::Entry<Unit> &entry) {
            const bool first = seen.insert(entry.str()).second;
            EXPECT_EQ(firsts.isFirst(entry.origin()), first) << "entry " << i << " of " << described;
            listed.of[int(entry.origin().round)][int(entry.origin().series)] += first ? 1 : 0;
            ++i;
            return !::testing::Test::HasFailure();
        },
        letters);
    const typonaut::FirstCounts counted = typonaut::CountFirstOccurrences(positioned, letters);
    for (int round = 0; round < 2; ++round) {
        for (int series = 0; series < 4; ++series)
            EXPECT_EQ(counted.of[round][series], listed.of[round][series])
                << "round " << round << ", series " << series << " of " << described;
    }
}

// The word as UTF-32 and as UTF-8, where a letter may be several units.
void CompareFirstOccurrences(const std::u32string &word, const std::u32string &letters)
{
    const std::string described = Describe(word, letters);
    CompareFirstOccurrences(typonaut::PositionedWord<char32_t>(word), LettersOf(letters, char32_t()), described);
    CompareFirstOccurrences(*typonaut::Utf8Word(Utf8Of(word)), Utf8LettersOf(letters), described);
}

} // namespace

TEST(Differential, FirstOccurrencesFromTheWordAlone)
{
    SeededRandom seeded;
    std::mt19937_64 &random = seeded.engine;
    // Few characters, so that runs, repeats and spaces are frequent; the
    // alphabets draw on them, the space and several units too.
    const std::vector<char32_t> alphabet = {U' ', U' ', U'a', U'a', U'b', U'z', U'A', 0xE9};
    const std::vector<char32_t> pool = {U' ', U' ', U'a', U'b', U'z', U'A', U'0', U'-', 0xE9, 0x1F600};
    for (int w = 0; w < 3000 && !::testing::Test::HasFailure(); ++w) {
        const auto word = RandomText<std::u32string>(random, alphabet, 0, 14);
        CompareFirstOccurrences(word, RandomLetters(random, pool));
    }
    // Past 64 positions, where the count reads a word's characters
    // another way; half of them ASCII, one byte a position in UTF-8.
    for (int w = 0; w < 20 && !::testing::Test::HasFailure(); ++w) {
        const std::span<const char32_t> characters(alphabet.data(), alphabet.size() - (w % 2 ? 0 : 1));
        CompareFirstOccurrences(RandomText<std::u32string>(random, characters, 65, 80), RandomLetters(random, pool));
    }
    for (const char32_t *word : {U" ", U"  ", U"a a", U"aa aa", U"a  b", U" a", U"a ", U"ba ab", U"ab  ba"}) {
        for (const char32_t *letters : {U"", U" ", U"a ", U" b"})
            CompareFirstOccurrences(word, letters);
    }
}

namespace {

using Matches = std::vector<std::pair<std::size_t, typonaut::Origin>>;

// The words whose list holds each entry, in word order, each with where
// the entry first stands in it: from making each list once.
class ListsOf
{
public:
    ListsOf(const std::vector<std::string> &words, const typonaut::Letters<char> &letters)
    {
        for (std::size_t w = 0; w < words.size(); ++w) {
            typonaut::StreamMisspellEntries(
                *typonaut::Utf8Word(words[w]),
                [&](const typonaut::Entry<char> &entry) {
                    Matches &holders = entries_[entry.str()];
                    if (holders.empty() || holders.back().first != w)
                        holders.emplace_back(w, entry.origin());
                    return true;
                },
                letters);
        }
    }

    const Matches &holding(const std::string &name) const
    {
        static const Matches none;
        const auto found = entries_.find(name);
        return found == entries_.end() ? none : found->second;
    }

private:
    std::unordered_map<std::string, Matches> entries_;
};

// Words and names for one round of a row.
struct Round {
    std::vector<std::string> words, names;
};

// `count` distinct shuffles of the characters of `word` after `kept`.
std::vector<std::string> Shuffles(std::mt19937_64 &random, const std::u32string &word, std::size_t kept,
                                  std::size_t count)
{
    std::set<std::string> seen;
    std::vector<std::string> shuffles;
    while (shuffles.size() < count) {
        std::u32string shuffled = word;
        std::shuffle(shuffled.begin() + std::ptrdiff_t(kept), shuffled.end(), random);
        if (seen.insert(Utf8Of(shuffled)).second)
            shuffles.push_back(Utf8Of(shuffled));
    }
    return shuffles;
}

struct MatcherRow {
    const char *name;
    int rounds;
    std::vector<char32_t> characters; // of the words and of the alphabets drawn
    Round (*make)(std::mt19937_64 &random, const std::vector<std::string> &pool);
};

const MatcherRow MatcherRows[] = {
    {"short words over a few characters, with spaces", 40, {U' ', U'a', U'a', U'b', U'A', 0xE9},
     [](std::mt19937_64 &random, const std::vector<std::string> &pool) {
         Round round;
         for (int w = 0; w < 12; ++w)
             round.words.push_back(RandomText<std::string>(random, pool, 0, 6));
         for (int i = 0; i < 150; ++i)
             round.names.push_back(RandomText<std::string>(random, pool, 0, 7));
         return round;
     }},
    // So many that each name's exchanges are looked up by its quarters.
    {"anagrams of one word", 3, {U'a', U'b', U'c', U'd', 0xE9, U'f', U'g'},
     [](std::mt19937_64 &random, const std::vector<std::string> &) {
         const std::u32string word = U"aabcd\u00E9fgg";
         Round round{Shuffles(random, word, 0, 300), Shuffles(random, word, 0, 300)};
         return round;
     }},
    // So many that even a pair of quarters is shared by too many, and each
    // exchange is looked up.
    {"anagrams that keep half their characters in place", 2, {U'a', U'g', U'h', U'i', U'j', U'k', U'l'},
     [](std::mt19937_64 &random, const std::vector<std::string> &) {
         const std::u32string word = U"abcdefghijkl";
         Round round{Shuffles(random, word, 6, 200), Shuffles(random, word, 6, 400)};
         return round;
     }},
    // A few words crowded by their anagrams among many that are not: their
    // quarters are indexed in the room the others leave.
    {"anagrams among other words", 3, {U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h'},
     [](std::mt19937_64 &random, const std::vector<std::string> &pool) {
         const std::u32string word = U"abcdefgh";
         Round round{Shuffles(random, word, 0, 40), Shuffles(random, word, 0, 100)};
         for (int w = 0; w < 300; ++w)
             round.words.push_back(RandomText<std::string>(random, pool, 6, 10));
         for (int i = 0; i < 200; ++i)
             round.names.push_back(RandomText<std::string>(random, pool, 6, 10));
         return round;
     }},
    {"long words", 3, {U'a', U'b', U' ', 0xE9},
     [](std::mt19937_64 &random, const std::vector<std::string> &pool) {
         Round round;
         for (int w = 0; w < 6; ++w)
             round.words.push_back(RandomText<std::string>(random, pool, 40, 150));
         for (int i = 0; i < 40; ++i)
             round.names.push_back(RandomText<std::string>(random, pool, 39, 151));
         return round;
     }},
};

// A name one more edit away: a character replaced by one of the pool.
std::string EditedOnce(std::mt19937_64 &random, const std::string &name, const std::vector<std::string> &pool)
{
    const auto word = *typonaut::Utf8Word(name);
    const std::string &other = pool[random() % pool.size()];
    if (word.size() == 0)
        return other;
    const std::size_t p = random() % word.size();
    return std::string(word.before(p)) + other + std::string(word.after(p));
}

// Edits near the ends of a word, where an index is most often one off:
// each kind at the first two and the last two positions.
std::vector<std::string> EdgeEdits(std::mt19937_64 &random, const std::string &text,
                                   const std::vector<std::string> &pool)
{
    const auto word = *typonaut::Utf8Word(text);
    const std::size_t n = word.size();
    const auto at = [&](std::size_t p) { return std::string(word.at(p)); };
    std::vector<std::string> edits;
    for (std::size_t p : {std::size_t(0), std::size_t(1), n - 2, n - 1, n}) {
        if (p > n)
            continue;
        const std::string before(word.before(p)), other = pool[random() % pool.size()];
        edits.push_back(before + other + std::string(word.from(p)));
        if (p == n)
            continue;
        edits.push_back(before + std::string(word.after(p)));
        edits.push_back(before + other + std::string(word.after(p)));
        if (const std::size_t q = n - 1 - p; q > p)
            edits.push_back(before + at(q) + std::string(word.range(p + 1, q)) + at(p) + std::string(word.after(q)));
    }
    return edits;
}

} // namespace

// The matcher against making each list and looking the name up in it: for
// each row, names that are entries of the words' lists, names an edit
// further, edits at the words' ends, and others; matched one at a time, and in batches from three
// threads at once, each with its own scratch.
TEST(Differential, MatcherFindsExactlyTheListsThatHoldAName)
{
    SeededRandom seeded;
    std::mt19937_64 &random = seeded.engine;
    for (const MatcherRow &row : MatcherRows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> pool;
        for (char32_t c : row.characters)
            pool.push_back(Utf8Of(std::u32string(1, c)));
        for (int r = 0; r < row.rounds; ++r) {
            Round round = row.make(random, pool);
            const std::u32string letters = RandomLetters(random, row.characters);
            SCOPED_TRACE("alphabet '" + Utf8Of(letters) + "'");
            const auto utf8Letters = Utf8LettersOf(letters);
            typonaut::Matcher::Words words(letters.empty() ? typonaut::PackedLetters()
                                                           : typonaut::PackedLetters(letters, false));
            typonaut::Characters characters;
            for (const auto &word : round.words) {
                ASSERT_TRUE(typonaut::ToCharacters(word, false, characters));
                words.add(characters);
            }
            typonaut::Matcher matcher(std::move(words));
            for (const auto &word : round.words) {
                for (std::string &edit : EdgeEdits(random, word, pool))
                    round.names.push_back(std::move(edit));
                const auto list = typonaut::BuildMisspellList(*typonaut::Utf8Word(word), utf8Letters);
                for (int i = 0; i < 10 && !list.empty(); ++i) {
                    round.names.push_back(list[random() % list.size()]);
                    round.names.push_back(EditedOnce(random, round.names.back(), pool));
                }
            }
            const ListsOf lists(round.words, utf8Letters);

            std::vector<typonaut::Characters> names(round.names.size());
            for (std::size_t i = 0; i < names.size(); ++i)
                ASSERT_TRUE(typonaut::ToCharacters(round.names[i], false, names[i]));
            std::vector<Matches> one(names.size()), batched(names.size());
            for (std::size_t i = 0; i < names.size(); ++i)
                matcher.match(names[i], [&](std::size_t w, const typonaut::Origin &o) { one[i].emplace_back(w, o); });
            const std::vector<typonaut::CharactersView> views(names.begin(), names.end());
            std::vector<std::thread> threads;
            for (std::size_t t = 0; t < 3; ++t) {
                threads.emplace_back([&, t] {
                    const std::size_t begin = views.size() * t / 3, end = views.size() * (t + 1) / 3;
                    typonaut::Matcher::Scratch scratch;
                    std::as_const(matcher).matchBatch(
                        std::span(views).subspan(begin, end - begin), scratch,
                        [&](std::size_t i, std::size_t w, const typonaut::Origin &o) {
                            batched[begin + i].emplace_back(w, o);
                        });
                });
            }
            for (std::thread &thread : threads)
                thread.join();

            for (std::size_t i = 0; i < names.size(); ++i) {
                const Matches &expected = lists.holding(round.names[i]);
                for (const Matches *found : {&one[i], &batched[i]}) {
                    ASSERT_EQ(found->size(), expected.size()) << "name '" << round.names[i] << "'";
                    for (std::size_t k = 0; k < found->size(); ++k) {
                        ASSERT_EQ((*found)[k].first, expected[k].first) << "name '" << round.names[i] << "'";
                        ASSERT_TRUE((*found)[k].second == expected[k].second)
                            << "name '" << round.names[i] << "' in the list of '" << round.words[expected[k].first]
                            << "'";
                    }
                }
            }
        }
    }
}
