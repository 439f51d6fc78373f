// Lookalikes read as a reader sees them: the project's table on the
// names that phishers register, small tables for the order of glyphs, bad
// files, and random text against the rules (the marks against ICU's own
// transliterator). Replay a failure with TYPONAUT_SEED=<seed printed>.

#include "ConfusableKeys.h"
#include "Encodings.h"
#include "Lookalikes.h"
#include "SeededRandom.h"

#include <gtest/gtest.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using typonaut::Lookalikes;

// The project's table is loaded at the first call and shared by the tests after it. If loading
// throws, the static stays unmade and the next call tries again.
const Lookalikes &Table()
{
    static const Lookalikes table(TYPONAUT_SOURCE_LOOKALIKES);
    return table;
}

std::vector<std::string> CodePointsOf(std::string_view text)
{
    std::vector<std::string> points;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t size = typonaut::Utf8SequenceLength(text.substr(i));
        points.emplace_back(text.substr(i, size));
        i += size;
    }
    return points;
}

// Readings as "glyph>reading@at+size", joined by spaces.
std::string Readings(const Lookalikes::Read &read)
{
    std::string joined;
    for (const Lookalikes::Reading &r : read.readings)
        joined += (joined.empty() ? "" : " ") + r.glyph + ">" + r.reading + "@" + std::to_string(r.at) + "+" +
                  std::to_string(r.size);
    return joined;
}

// The numbers 0 to n, both included: the expected `from` when each of n code points reads as
// exactly one. The last entry stands for the end of the text.
std::vector<std::size_t> Upto(std::size_t n)
{
    std::vector<std::size_t> all(n + 1);
    std::iota(all.begin(), all.end(), 0);
    return all;
}

// `from` has, for each code point of `reads`, the place in `text` it was read from, and then the
// length of `text`. Places count code points, not bytes. For "rnicrosoft" the m comes from 0 and
// the i from 2, so 1 is skipped and the list ends with 10.
struct Case {
    std::string text, reads, readings;
    std::vector<std::size_t> from;
};

TEST(LookalikesTest, readsTheNamesThatPhishersRegister)
{
    const std::vector<Case> cases = {
        {"ébay", "ebay", "é>e@0+1", Upto(4)},
        {"yahöö", "yahoo", "ö>o@3+1 ö>o@4+1", Upto(5)},
        {"еьау", "ebay", "е>e@0+1 ь>b@1+1 а>a@2+1 у>y@3+1", Upto(4)},
        {"twíttеr", "twitter", "í>i@2+1 е>e@5+1", Upto(7)},
        {"rnicrosoft", "microsoft", "rn>m@0+2", {0, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"steamc0munity", "steamcomunity", "0>o@6+1", Upto(13)},
        {"0ffice", "office", "0>o@0+1", Upto(6)},
        {"paypa1", "paypal", "1>l@5+1", Upto(6)},
        {"paypal.com", "paypal.com", "", Upto(10)},
        // A marked letter whose letter is a glyph: one reading.
        {"ёbay", "ebay", "ё>e@0+1", Upto(4)},
        {"ŕnail", "mail", "ŕn>m@0+2", {0, 2, 3, 4, 5}},
        // Marks that follow their letter, as a case folded İ has one.
        {"e\u0301bay", "ebay", "e\u0301>e@0+2", {0, 2, 3, 4, 5}},
        {"i\u0307rs", "irs", "i\u0307>i@0+2", {0, 2, 3, 4}},
        {"\u0301ab", "ab", "\u0301>@0+1", {1, 2, 3}},
        // Left to right, longest first, and a reading is not read again.
        {"vvvv", "ww", "vv>w@0+2 vv>w@2+2", {0, 2, 4}},
        {"vvv", "wv", "vv>w@0+2", {0, 2, 3}},
        {"c1oud", "cloud", "1>l@1+1", Upto(5)},
        {"clrn", "dm", "cl>d@0+2 rn>m@2+2", {0, 2, 4}},
        {"日本", "日本", "", Upto(2)},
    };
    // One result serves all the cases, so a read must replace what the last one left, including
    // readings when the next text has none.
    Lookalikes::Read read;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        Table().read(c.text, read);
        EXPECT_EQ(read.text, c.reads);
        EXPECT_EQ(Readings(read), c.readings);
        EXPECT_EQ(read.from, c.from);
    }
}

// A temporary folder that lives as long as the test's variable. The random number in its name
// keeps runs at the same time from deleting each other's files.
struct Folder {
    std::filesystem::path path = std::filesystem::path(::testing::TempDir()) /
                                 ("lookalikes-test-" + std::to_string(std::random_device{}()));
    Folder() { std::filesystem::create_directories(path); }
    ~Folder() { std::filesystem::remove_all(path); }

    std::string file(const std::string &content) const
    {
        const std::filesystem::path file = path / ("table-" + std::to_string(files_++) + ".txt");
        // Binary, so that CR, broken UTF-8 and control characters reach the file as given. The
        // stream is a temporary and closes at the end of this statement, so the file is complete
        // before its path is returned.
        std::ofstream(file, std::ios::binary) << content;
        return file.string();
    }
    // Numbers the files so that each call gets a new path; mutable because the tests hold the
    // folder as const.
    mutable int files_ = 0;
};

TEST(LookalikesTest, aGlyphOfMoreLettersComesFirstAndAReadingMayBeLonger)
{
    const Folder folder;
    // Begun as some editors begin UTF-8, a line ended as on Windows.
    const Lookalikes table(folder.file("\xEF\xBB\xBF# glyphs in any order\nab\tx\n\nabc\ty\r\nы\tbl\n"));
    // "abc" wins over "ab" although the file gives "ab" first. A reading longer than its glyph
    // repeats the glyph's place: both letters of "bl" come from 0, so "ыa" gives 0, 0, 1 and the
    // end, 2.
    const std::vector<Case> cases = {
        {"abcab", "yx", "abc>y@0+3 ab>x@3+2", {0, 3, 5}},
        {"aby", "xy", "ab>x@0+2", {0, 2, 3}},
        {"ыa", "bla", "ы>bl@0+1", {0, 0, 1, 2}},
    };
    Lookalikes::Read read;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        table.read(c.text, read);
        EXPECT_EQ(read.text, c.reads);
        EXPECT_EQ(Readings(read), c.readings);
        EXPECT_EQ(read.from, c.from);
    }
}

TEST(LookalikesTest, aBadFileIsAnErrorThatNamesItsLine)
{
    const Folder folder;
    const struct {
        std::string content, error;
    } cases[] = {
        {"0\to\n1\t\xC3\n", ":2: not UTF-8"},
        {"# readings\n\n0 o\n", ":3: no tab between the glyphs and their reading"},
        {"0\to\n1\t\n", ":2: no reading after the tab"},
        {"\to\n", ":1: no glyphs before the tab"},
        {"0\to\tx\n", ":1: more than one tab"},
        {"Т\tt\n", ":1: \"Т\" is not as names are compared (case folded, without marks): write \"т\""},
        {"é\te\n", ":1: \"é\" is not as names are compared (case folded, without marks): write \"e\""},
        {"0\tO\n", ":1: \"O\" is not as names are compared (case folded, without marks): write \"o\""},
        {"0\to\n1\tl\n0\to\n", ":3: the glyph \"0\" is given twice, first on line 1"},
        {"o\to\n", ":1: \"o\" reads as itself"},
        {"0\to\x01\n", ":1: a control character"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.content);
        const std::string path = folder.file(c.content);
        try {
            Lookalikes table(path);
            // Reached only if the constructor did not throw; it records a failure and lets the
            // remaining cases run.
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error &error) {
            EXPECT_EQ(error.what(), path + c.error);
        }
    }
    // A file that cannot be opened has no line to name, so the system's reason follows the path
    // directly.
    const std::string missing = (folder.path / "missing.txt").string();
    try {
        Lookalikes table(missing);
        ADD_FAILURE() << "loaded";
    } catch (const std::runtime_error &error) {
        EXPECT_EQ(error.what(), missing + ": No such file or directory");
    }
}

// What the header of the file says of the skeletons holds: the lines under
// "as the skeleton has them", and 0, 1, | and rn, are the lines whose
// glyph and reading have one confusable key.
TEST(LookalikesTest, theFileSaysWhichReadingsTheSkeletonMakes)
{
    std::ifstream file(TYPONAUT_SOURCE_LOOKALIKES);
    const typonaut::ConfusableKeys keys;
    // `sayAlike` collects what the file claims and `alike` what the keys show. The four glyphs
    // given here are the ones alike that stand outside the section.
    std::set<std::string> sayAlike = {"0", "1", "|", "rn"}, alike;
    bool skeletonSection = false;
    std::string line, glyphKey, readingKey;
    int lines = 0;
    while (std::getline(file, line)) {
        // A heading is a comment that ends with a period, has no tab and is not indented further.
        // Each heading sets the flag anew, so the section lasts until the next one; a heading
        // reworded or left without its period would change which glyphs are counted.
        if (line.starts_with("# ") && line.ends_with('.') && line.find('\t') == std::string::npos &&
            !line.starts_with("#  "))
            skeletonSection = line.ends_with("as the skeleton has them.");
        const std::size_t tab = line.find('\t');
        if (line.empty() || line.front() == '#' || tab == std::string::npos)
            continue;
        ++lines;
        // Only the line feed is gone here, so the table must not have CR line ends: a CR would
        // count as part of the reading.
        const std::string glyph = line.substr(0, tab), reading = line.substr(tab + 1);
        if (skeletonSection)
            sayAlike.insert(glyph);
        keys.key(glyph, glyphKey);
        keys.key(reading, readingKey);
        if (glyphKey == readingKey)
            alike.insert(glyph);
    }
    // A guard against a file that did not open or whose lines are no longer recognised.
    EXPECT_GT(lines, 50);
    // Fails both ways: for a glyph in the section whose key differs from its reading's, and for
    // one outside it whose key is the same.
    EXPECT_EQ(alike, sayAlike);
}

// Text of letters, digits, dots and hyphens, glyphs of the table, marked
// letters precomposed and not, lone marks, other scripts, emoji.
const std::vector<std::string> Pool = {
    "a", "b", "e", "m", "n", "o", "r", "v", "c", "l", "0", "1", "3", ".", "-", "é", "ö", "ŕ", "ё", "ї",
    "\u0301", "\u0308", "\u0323", "е", "ь", "т", "ο", "ω", "ø", "ł", "日", "한", "😀", "ß", "ǖ", "ṩ",
};

// Takes the readings as reported and checks that they, with the untouched code points between
// them, account for the whole input, the output and `from`. Which glyphs ought to be read is left
// to the tests with fixed cases.
TEST(LookalikesTest, randomTextReadsAsTheRulesSay)
{
    SeededRandom random;
    Lookalikes::Read read;
    for (int round = 0; round < 3000; ++round) {
        const std::string text = RandomText<std::string>(random.engine, Pool, 0, 12);
        SCOPED_TRACE(text);
        Table().read(text, read);
        const std::vector<std::string> input = CodePointsOf(text), output = CodePointsOf(read.text);
        // These stop the test at once, since the rest relies on one entry for each code point of
        // the output and one for the end.
        ASSERT_EQ(read.from.size(), output.size() + 1);
        ASSERT_EQ(read.from.back(), input.size());
        EXPECT_TRUE(std::is_sorted(read.from.begin(), read.from.end()));
        // The input again from the readings and the code points between
        // them, which are copied: each code point of the input once.
        std::string expected;
        std::vector<std::size_t> expectedFrom;
        // The next code point of the input not yet accounted for; it only moves forward.
        std::size_t i = 0;
        for (const Lookalikes::Reading &r : read.readings) {
            // Readings must come in order and must not overlap: each begins at or after the end of
            // the one before.
            ASSERT_GE(r.at, i);
            ASSERT_LE(r.at + r.size, input.size());
            ASSERT_GT(r.size, 0u);
            for (; i < r.at; ++i) {
                expected += input[i];
                expectedFrom.push_back(i);
            }
            std::string glyph;
            for (; i < r.at + r.size; ++i)
                glyph += input[i];
            EXPECT_EQ(r.glyph, glyph);
            // Text that reads as itself must be copied without being reported as a reading.
            EXPECT_NE(r.reading, r.glyph);
            expected += r.reading;
            // Each code point of the reading points to the start of the glyph, not into it: two
            // letters read from a glyph at 3 add 3, 3. An empty reading, as of a lone mark, adds
            // nothing.
            expectedFrom.insert(expectedFrom.end(), CodePointsOf(r.reading).size(), r.at);
        }
        for (; i < input.size(); ++i) {
            expected += input[i];
            expectedFrom.push_back(i);
        }
        expectedFrom.push_back(input.size());
        EXPECT_EQ(read.text, expected);
        EXPECT_EQ(read.from, expectedFrom);
    }
}

TEST(LookalikesTest, textWithoutGlyphsOrMarksReadsAsItself)
{
    // Single characters that are neither glyphs nor marked, though r, n and v can still meet to
    // form the glyphs of two letters broken up below.
    const std::vector<std::string> plain = {"a", "b", "f", "k", "n", "q", "r", "u", "v", "z", "2", "6",
                                            ".", "-", "_", "日", "한", "😀", "ß", "ы", "λ"};
    SeededRandom random;
    Lookalikes::Read read;
    for (int round = 0; round < 2000; ++round) {
        // Changing the second letter to u breaks a pair and cannot form a new one, so the loop
        // ends: "vvv" becomes "vuv". Both letters are one byte, so the text stays valid UTF-8.
        std::string text = RandomText<std::string>(random.engine, plain, 0, 20);
        // Not a glyph for all its letters: "rn", "vv".
        for (std::size_t at; (at = text.find("rn")) != std::string::npos || (at = text.find("vv")) != std::string::npos;)
            text[at + 1] = 'u';
        SCOPED_TRACE(text);
        Table().read(text, read);
        EXPECT_EQ(read.text, text);
        EXPECT_TRUE(read.readings.empty());
        EXPECT_EQ(read.from, Upto(CodePointsOf(text).size()));
    }
}

// With no glyphs, the marks alone: as ICU's transliterator removes them.
TEST(LookalikesTest, marksAreRemovedAsIcuRemovesThem)
{
    const Folder folder;
    // A file with nothing but a comment is a valid table without glyphs, which leaves only the
    // removal of marks to be seen.
    const Lookalikes marksOnly(folder.file("# no glyphs\n"));
    // Must start as no error: ICU functions do nothing when handed a status that already holds a
    // failure.
    UErrorCode status = U_ZERO_ERROR;
    // Taking the text apart first lets the filter reach marks inside precomposed letters: "ǖ"
    // becomes u and two marks, and then u. Composing again puts back what was split but has no
    // marks, such as "한". Letters like "ø" and "ł" do not decompose and so stay.
    const std::unique_ptr<icu::Transliterator> transliterator(icu::Transliterator::createInstance(
        "NFD; [:Mn:] Remove; NFC", UTRANS_FORWARD, status));
    ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    SeededRandom random;
    Lookalikes::Read read;
    for (int round = 0; round < 3000; ++round) {
        const std::string text = RandomText<std::string>(random.engine, Pool, 0, 12);
        SCOPED_TRACE(text);
        icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
        transliterator->transliterate(unicode);
        std::string expected;
        unicode.toUTF8String(expected);
        marksOnly.read(text, read);
        // Only the text is compared, since the transliterator reports no places to hold against
        // `from`.
        EXPECT_EQ(read.text, expected);
    }
}

} // namespace
