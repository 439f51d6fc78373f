// typonaut-cli run as a process, its output held against the library.

#include "Encodings.h"
#include "MisspellList.h"
#include "Spawn.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The exit status and the full text of both output streams of one finished run. The status starts
// at -1, a value that the tests below never expect, until the run sets it. They expect 0 when the
// work was done, 1 when some input, file or write failed, and 2 when the command line itself was
// refused.
struct Result {
    int status = -1;
    std::string out, err;
};

// Binary mode and a whole-buffer copy keep CR, NUL and invalid UTF-8 bytes as they were written,
// which the comparisons below depend on. A file that is empty and one that cannot be opened both
// come back as an empty string, so an empty result alone does not show that the file exists.
std::string Slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A file that exists from construction to destruction, for input, output or a word list. It is
// used in place and not copied: each copy would remove the same path when it went out of scope,
// under the other's feet.
class TempFile
{
public:
    TempFile()
    {
        // mkstemp writes the chosen name over the six X characters, so the template has to be a
        // writable array and not a pointer to a literal.
        char name[] = "/tmp/typonaut-cli-test-XXXXXX";
        const int fd = mkstemp(name);
        // Only the name is needed, since the tests open the path again themselves. Closing here
        // keeps the descriptor from staying open for the life of the process.
        if (fd >= 0)
            close(fd);
        path = name;
    }
    ~TempFile() { std::remove(path.c_str()); }
    std::string path;
};

// Runs the program and arguments `args` with `input` on standard input
// (or the file `inPath`) and its output going to files, or to `outPath`.
Result RunProgram(std::vector<std::string> args, const std::string &input = {}, const char *outPath = nullptr,
                  const char *inPath = nullptr)
{
    // The three files live until the function returns, so the c_str() pointers given to Run stay
    // valid during the run, and both outputs are read back before the destructors remove them.
    TempFile in, out, err;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file. The program therefore finds the whole input there when it starts. Binary mode keeps CR
    // LF input as given.
    std::ofstream(in.path, std::ios::binary) << input;
    Result result;
    result.status = Run(std::move(args), {inPath ? inPath : in.path.c_str(), outPath ? outPath : out.path.c_str(),
                                          err.path.c_str()});
    // When `outPath` names another place such as /dev/full, nothing goes to this temporary file
    // and `out` comes back empty, so only the status and the messages say anything then.
    result.out = Slurp(out.path);
    result.err = Slurp(err.path);
    return result;
}

// Puts the program's path in front of its options, as argument 0, and hands the rest to
// RunProgram. The vector is taken by value because it is changed here: callers can reuse theirs,
// as the tests that run the same options twice do. Tests that need a shell around the program call
// RunProgram directly.
Result RunCli(std::vector<std::string> args, const std::string &input = {}, const char *outPath = nullptr,
              const char *inPath = nullptr)
{
    args.insert(args.begin(), TYPONAUT_CLI);
    return RunProgram(std::move(args), input, outPath, inPath);
}

// The text that the program should write for a plain list: each entry followed by `end`, with no
// header. An entry can be empty, such as the deletion of the one character of "x", and then gives
// a line end alone. "\r\n" as `end` matches --crlf.
std::string Lines(const typonaut::MisspellList<char> &list, const char *end = "\n")
{
    std::string text;
    for (const auto &entry : list)
        text += entry + end;
    return text;
}

// One character but two bytes, so a run that counts characters and one that counts bytes give
// different results for it. As a std::string it can be joined to other text with +, and a
// following letter such as b cannot be taken into the hexadecimal escape, as it would be inside
// one literal.
const std::string EAcute = "\xC3\xA9"; // é in UTF-8

} // namespace

TEST(Cli, WordsAsArgumentsGiveTheirListsInOrder)
{
    // "a b" is a single argument and so a single word with a space in it, and "--dash" is a word
    // because it stands after "--". The expected output is the three lists one after another, with
    // nothing between them.
    const Result result = RunCli({"cat", "a b", "--", "--dash"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, Lines(typonaut::BuildMisspellList("cat")) + Lines(typonaut::BuildMisspellList("a b"))
                              + Lines(typonaut::BuildMisspellList("--dash")));
}

TEST(Cli, Utf8CharacterIsOnePositionUnlessBytes)
{
    const Result chars = RunCli({EAcute});
    EXPECT_EQ(chars.status, 0);
    std::string expected;
    // The library lists the word as one char32_t position, and each entry is turned back into
    // UTF-8 by hand. The letters put in are a to z, so any character other than é is ASCII and
    // fits in one char. One position gives 1 deletion, 26 substitutions and 52 insertions: 79
    // entries.
    for (const auto &entry : typonaut::BuildMisspellList(U"\u00E9")) {
        for (char32_t c : entry)
            expected += c == U'\u00E9' ? EAcute : std::string(1, char(c));
        expected += "\n";
    }
    EXPECT_EQ(chars.out, expected);

    // The same argument is now a word of two positions, C3 and A9, so edits can split the
    // character. The list grows from 79 to 133 entries, and many of them are not valid UTF-8,
    // which is why the comparison is made on raw bytes.
    const Result bytes = RunCli({"--bytes", EAcute});
    EXPECT_EQ(bytes.status, 0);
    EXPECT_EQ(bytes.out, Lines(typonaut::BuildMisspellList(EAcute)));
}

TEST(Cli, StandardInputIsOneWordALine)
{
    // The CR before the first line break is dropped with it, so the word is "cat" and not "cat"
    // with a CR at its end. The two blank lines give no output and no message, and the status
    // stays 0.
    const Result result = RunCli({}, "cat\r\n\n\na b\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, Lines(typonaut::BuildMisspellList("cat")) + Lines(typonaut::BuildMisspellList("a b")));
}

// The reference for --unique, written the plain way: every entry is looked up among those already
// kept. The time grows with the square of the list, which is fine for the short words it is given.
// For "ab", the entries "ab", "aab" and "abb" each arise twice, so 133 entries leave 130 lines.
std::string UniqueLines(const typonaut::MisspellList<char> &list)
{
    // Each first occurrence stays, in order.
    std::string unique;
    std::vector<std::string> seen;
    for (const auto &entry : list) {
        if (std::find(seen.begin(), seen.end(), entry) == seen.end()) {
            seen.push_back(entry);
            unique += entry + "\n";
        }
    }
    return unique;
}

// Counts line breaks as entries, which holds as long as no entry contains a line break itself. The
// words and alphabets passed here have none.
long UniqueCount(const typonaut::MisspellList<char> &list)
{
    const std::string lines = UniqueLines(list);
    return std::count(lines.begin(), lines.end(), '\n');
}

// One run in a table of runs: the arguments without the program's name, the text on standard
// input, and the exact output and status expected. There is no field for messages, so tests that
// check them define a Case of their own.
struct Row {
    const char *name;
    std::vector<std::string> args;
    std::string input;
    std::string out;
    int status;
};

// Runs each row and goes on after a failure, so one call can report several rows. The trace adds
// the row's name to the failure message, since the failing line is the same for all of them.
// Standard error is not compared here, and a row with status 1 or 2 only shows that the run was
// refused or incomplete.
void ExpectRows(const std::vector<Row> &rows)
{
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const Result result = RunCli(row.args, row.input);
        EXPECT_EQ(result.out, row.out);
        EXPECT_EQ(result.status, row.status);
    }
}

TEST(Cli, Options)
{
    // A word of n characters with a letters has n deletions, n * a substitutions, (n + 1) * a
    // insertions and n * (n - 1) / 2 exchanges. For "cat" that is 3 + 78 + 104 + 3 = 188. A word
    // with spaces adds a second round without them: "a b" gives 188 + 133 = 321, and " " gives 79
    // + 26 = 105, since the empty word still takes 26 insertions.
    ExpectRows({
        {"crlf", {"--crlf", "ab"}, "", Lines(typonaut::BuildMisspellList("ab"), "\r\n"), 0},
        {"count of input lines", {"--count"}, "cat\na b\n", "188\n321\n", 0},
        {"count of arguments", {"-c", " ", "x"}, "", "105\n79\n", 0},
        {"count of a UTF-8 character", {"--count", EAcute}, "", "79\n", 0},
        {"count of its bytes", {"--count", "--bytes", EAcute}, "", "133\n", 0},
        {"unique", {"--unique", "ab"}, "", UniqueLines(typonaut::BuildMisspellList("ab")), 0},
        {"unique count", {"-u", "-c", "ab"}, "", "130\n", 0},
        {"short options together", {"-uc", "ab"}, "", "130\n", 0},
        {"options after a word", {"ab", "--count"}, "", "133\n", 0},
        {"abbreviated long option", {"--cou", "--uni", "ab"}, "", "130\n", 0},
        {"-- alone reads standard input", {"--count", "--"}, "cat\n", "188\n", 0},
        {"a word that starts with -", {"--count", "--", "-x"}, "", "133\n", 0},
        {"version", {"--version"}, "",
         "typonaut-cli (Typonaut) " TYPONAUT_VERSION "\nCopyright (c) 2026 The Typonaut developers\n"
         "License MIT: <https://opensource.org/licenses/MIT>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n",
         0},
    });
    const Result help = RunCli({"-h"});
    EXPECT_EQ(help.status, 0);
    // rfind from position 0 can match only at position 0, so this asks whether the help starts
    // with the usage line without searching the rest of the text.
    EXPECT_EQ(help.out.rfind("Usage: typonaut-cli", 0), 0u);
    EXPECT_NE(help.out.find("Full documentation: man typonaut-cli\n"), std::string::npos);
    // Each option's name has to appear somewhere in the help. The name is added to the message
    // because the loop's failures would otherwise look alike.
    for (const char *option : {"--alphabet", "--bytes", "--count", "--crlf", "--format", "--match", "--match-file",
                               "--unique", "--help", "--version"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

// A word of at most 32 bytes, one a character, is spelled apart from the
// others: each side of that length, with line ends and letters of one and
// two bytes, the space among them.
TEST(Cli, ShortAndLongWordsAreListedAlike)
{
    // The lengths are 31, 5 + 27 = 32 and 32 + 1 = 33 bytes, one on each side of the limit and one
    // at it. The word of 32 bytes holds a space, so its list also has the round without spaces, in
    // which the word is only 31 bytes long.
    const std::string w31(31, 'a'), w32 = "ab cd" + std::string(27, 'e'), w33 = std::string(32, 'x') + "y";
    // Builds the expected list over characters, with the letters given as code points, and returns
    // entries in UTF-8. The result of Utf8Word is dereferenced without a check, so the words
    // passed in have to be valid UTF-8.
    const auto listOf = [](const std::string &word, const std::u32string &letters) {
        return typonaut::BuildMisspellList(*typonaut::Utf8Word(word), typonaut::Utf8Letters(letters));
    };
    // The letters put in are b, the space and é, in that order. A space as a letter can make an
    // entry that differs from the word only in its spaces, and é makes entries longer in bytes
    // than their count of characters.
    const std::u32string spaced = U"b \u00E9";
    // The second row mixes words of 32, 33 and 3 bytes in one input, so the program has to change
    // between its two ways of spelling within a run. The last row takes bytes as characters: é as
    // a letter is then the single byte E9, while the é in the word stays two bytes.
    ExpectRows({
        {"at 31, 32 and 33 bytes", {"--", w31, w32, w33}, "",
         Lines(typonaut::BuildMisspellList(w31)) + Lines(typonaut::BuildMisspellList(w32))
             + Lines(typonaut::BuildMisspellList(w33)),
         0},
        {"on standard input with CR LF and an alphabet", {"--crlf", "-a", "b \xC3\xA9"}, w32 + "\n" + w33 + "\nq r\n",
         Lines(listOf(w32, spaced), "\r\n") + Lines(listOf(w33, spaced), "\r\n") + Lines(listOf("q r", spaced), "\r\n"),
         0},
        {"not ASCII", {"a" + EAcute + "b"}, "",
         Lines(listOf("a" + EAcute + "b", U"abcdefghijklmnopqrstuvwxyz")), 0},
        {"bytes above ASCII", {"--bytes", "-a", "b" + EAcute, "\xFFt" + EAcute}, "",
         Lines(typonaut::BuildMisspellList("\xFFt" + EAcute, typonaut::ByteLetters(U"b\u00E9"))), 0},
    });
}

// --unique --count counts the first occurrences from the word: the lines
// that --unique writes, for words with none, one, two and three spaces.
TEST(Cli, UniqueCountIsTheNumberOfUniqueLines)
{
    // The seed is fixed and the values are reduced with %, not with a standard distribution, whose
    // results may differ between library implementations. The same 40 words are tried on every
    // run, and a failure can be repeated.
    std::mt19937 random(18);
    // Repeating characters here sets how often they are drawn: a and the space two times in five
    // each, b once in five. Words full of equal neighbours and spaces are the ones whose edits
    // coincide most, and so where a computed unique count is hardest to get right.
    const std::string characters = "aab  ";
    for (int w = 0; w < 40; ++w) {
        std::string word(1 + random() % 9, 'a');
        for (char &c : word)
            c = characters[random() % characters.size()];
        // Each word is tried with the default letters, with a set that holds the space and both
        // letters of the words, and with one that mixes a letter of the word with one of two
        // bytes. How many edits coincide depends on which letters also stand in the word.
        for (const std::vector<std::string> &alphabet : {std::vector<std::string>{}, {"-a", " ab"}, {"-a", "b" + EAcute}}) {
            SCOPED_TRACE("word '" + word + "'" + (alphabet.empty() ? "" : " with alphabet " + alphabet[1]));
            std::vector<std::string> args = alphabet;
            args.insert(args.end(), {"--unique", "--", word});
            const std::string unique = RunCli(args).out;
            // --count goes in front because `args` already ends in "--" and the word: appended
            // there, it would be taken for a second word. The first run's output is counted by its
            // line breaks and compared with the number that the second run prints.
            args.insert(args.begin(), "--count");
            EXPECT_EQ(RunCli(args).out, std::to_string(std::count(unique.begin(), unique.end(), '\n')) + "\n");
        }
    }
}

TEST(Cli, BadOptionsAreNamedAndPointToHelp)
{
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // Besides unknown options, the table covers options that exist but do not fit together. The
    // "--c" case fixes the order and the full list of possibilities, so adding a long option that
    // starts with c changes the expected text. A quote inside a quoted operand is shown with a
    // backslash before it.
    const std::vector<Case> cases = {
        {{"--bogus", "cat"}, "typonaut-cli: unrecognized option '--bogus'\n"},
        {{"-x"}, "typonaut-cli: invalid option -- 'x'\n"},
        {{"--c", "cat"}, "typonaut-cli: option '--c' is ambiguous; possibilities: '--count' '--crlf' '--confusables' '--contains'\n"},
        {{"--count=3", "cat"}, "typonaut-cli: option '--count' doesn't allow an argument\n"},
        {{"-f", "/dev/null", "cat"}, "typonaut-cli: extra operand 'cat'\n"},
        {{"--match-file=/dev/null", "--", "it's", "x"}, "typonaut-cli: extra operand 'it\\'s'\n"},
        {{"--match", "-u", "cat"}, "typonaut-cli: --unique does not apply to --match or --match-file\n"},
        {{"--uni", "-f", "/dev/null"}, "typonaut-cli: --unique does not apply to --match or --match-file\n"},
        {{"-j", "4", "cat"}, "typonaut-cli: --jobs applies to --match and --match-file\n"},
        {{"--confusables", "cat"}, "typonaut-cli: --confusables applies to --match and --match-file\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.front());
        const Result result = RunCli(c.args);
        // Status 2 and an empty output together show that the command line is checked as a whole
        // before any list is written: several cases hold the valid word "cat", and nothing is
        // printed for it. The line that points to the help follows each message, so it is added
        // here and not in the table.
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err + "Try 'typonaut-cli --help' for more information.\n");
    }
}

TEST(Cli, AlphabetIsPutInInItsOrder)
{
    const std::string aUmlaut = "\xC3\xA4", sharpS = "\xC3\x9F";
    const auto listOf = [](const std::string &word, const std::u32string &letters) {
        return typonaut::BuildMisspellList(*typonaut::Utf8Word(word), typonaut::Utf8Letters(letters));
    };
    // A word of one character with a letters has 1 + 3 * a entries, which makes the size of the
    // set readable from the count: "a-c-" is 4 letters and gives 13, "-ab" is 3 and gives 10. The
    // range from U+D7FF to U+E000 keeps only its two ends, so 7. All of Unicode is 1,114,112 code
    // points less 2,048 surrogates and U+0000, so 1,112,063 letters and 3,336,190 entries.
    ExpectRows({
        {"in the order given", {"--alphabet=yx", "a"}, "", "\ny\nx\nya\nxa\nay\nax\n", 0},
        {"a hyphen that ends the set is one", {"-a", "a-c-", "--count", "x"}, "", "13\n", 0},
        {"a hyphen that starts it is one", {"-a", "-ab", "--count", "x"}, "", "10\n", 0},
        {"named ldh: 37 letters", {"-a", "ldh", "-c", "ab"}, "", "188\n", 0},
        {"named lower is the default", {"-a", "lower", "ab"}, "", Lines(typonaut::BuildMisspellList("ab")), 0},
        {"a backslash takes a name's letters as they are", {"-a", "\\ldh", "a"}, "",
         "\nl\nd\nh\nla\nda\nha\nal\nad\nah\n", 0},
        {"a backslash takes a hyphen as it is", {"-a", "a\\-c", "-c", "x"}, "", "10\n", 0},
        {"UTF-8 letters", {"-a", aUmlaut + sharpS, "a"}, "",
         "\n" + aUmlaut + "\n" + sharpS + "\n" + aUmlaut + "a\n" + sharpS + "a\na" + aUmlaut + "\na" + sharpS + "\n", 0},
        {"a Unicode range", {"-a", "a-z" + aUmlaut + "-\xC3\xA6", "-c", "x"}, "", "88\n", 0},
        {"a range over the surrogates holds none", {"-a", "\xED\x9F\xBF-\xEE\x80\x80", "-c", "x"}, "", "7\n", 0},
        {"all of Unicode but U+0000 and the surrogates", {"-a", "\x01-\xF4\x8F\xBF\xBF", "-c", "x", "a b"}, "",
         "3336190\n" + typonaut::MisspellListSizeText(3, 1, 1112063) + "\n", 0},
        {"a count of standard input", {"-a", "ldh", "-c"}, "ab\n\na b\n", "188\n453\n", 0},
        {"unique, with letters of the word", {"-u", "-a", "ab", "ab"}, "", UniqueLines(listOf("ab", U"ab")), 0},
        {"unique, with the space", {"--unique", "-a", " a", "a b"}, "", UniqueLines(listOf("a b", U" a")), 0},
        {"a unique count", {"-uc", "-a", " a", "a b"}, "", std::to_string(UniqueCount(listOf("a b", U" a"))) + "\n", 0},
        {"bytes: a character is the byte of its value", {"-b", "-a", EAcute, "x"}, "", "\n\xE9\n\xE9x\nx\xE9\n", 0},
        {"UTF-8: a character is its UTF-8", {"-a", EAcute, "x"}, "", "\n" + EAcute + "\n" + EAcute + "x\nx" + EAcute + "\n", 0},
    });
}

TEST(Cli, BadAlphabetIsNamed)
{
    struct Case {
        const char *name;
        std::vector<std::string> args;
        std::string err;
    };
    // The messages quote both the whole set and the part at fault, with a backslash in the set
    // written as two. In the --bytes case the option comes last, after the set and the word, so
    // the limit of U+00FF can be applied only once all options are known.
    const std::vector<Case> cases = {
        {"empty", {"--alphabet=", "x"}, "typonaut-cli: invalid alphabet '': no characters\n"},
        {"a reversed range", {"-a", "a-cz-x", "x"}, "typonaut-cli: invalid alphabet 'a-cz-x': reversed range 'z-x'\n"},
        {"a repeated character", {"-a", "a-cb", "x"}, "typonaut-cli: invalid alphabet 'a-cb': 'b' comes twice\n"},
        {"a repeated UTF-8 character", {"-a", "\xC3\xA0-\xC3\xAA" + EAcute, "x"},
         "typonaut-cli: invalid alphabet '\xC3\xA0-\xC3\xAA" + EAcute + "': '" + EAcute + "' comes twice\n"},
        {"not UTF-8", {"-a", "a\xFF", "x"}, "typonaut-cli: invalid alphabet 'a\xFF': not valid UTF-8\n"},
        {"a backslash at the end", {"-a", "a\\", "x"}, "typonaut-cli: invalid alphabet 'a\\\\': a backslash at the end\n"},
        {"above U+00FF with --bytes", {"-a", "a\xE6\x97\xA5", "x", "--bytes"},
         "typonaut-cli: --bytes puts in a byte a letter: the alphabet's '\xE6\x97\xA5' is above U+00FF\n"},
        {"no set", {"x", "-a"}, "typonaut-cli: option requires an argument -- 'a'\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Result result = RunCli(c.args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        // The refusal looks like that of any bad option: status 2, no output and the same closing
        // line. The word "x" in the cases is valid, and still nothing is listed for it.
        EXPECT_EQ(result.err, c.err + "Try 'typonaut-cli --help' for more information.\n");
    }
}

TEST(Cli, BadInputIsReportedAndTheRestStillListed)
{
    struct Case {
        const char *name;
        std::vector<std::string> args;
        std::string input;
        std::string out;
        int status;
        std::string err;
    };
    const std::string notUtf8 = ": not valid UTF-8 (use --bytes to take bytes as they are)\n";
    // Bad words cost only themselves: the rest is listed and the status becomes 1, with the line
    // or argument named by its number from 1. In the first long case 255 + 2 + 1,048,319 bytes
    // make exactly 1,048,576, the longest line taken. Its é would occupy bytes 256 and 257, so the
    // quoted part stops after 255 bytes. In the next one 253 + 2 + 1 = 256 bytes are quoted whole.
    const std::vector<Case> cases = {
        {"a line that is not UTF-8", {}, "cat\n\xFF\xFE\nab\n",
         Lines(typonaut::BuildMisspellList("cat")) + Lines(typonaut::BuildMisspellList("ab")), 1,
         "typonaut-cli: line 2" + notUtf8},
        {"an empty argument", {"", "cat"}, "", Lines(typonaut::BuildMisspellList("cat")), 1,
         "typonaut-cli: argument 1: empty word: you must enter word\n"},
        {"an argument that is not UTF-8", {"x", "\xE9"}, "", Lines(typonaut::BuildMisspellList("x")), 1,
         "typonaut-cli: argument 2" + notUtf8},
        {"overlong, surrogate and beyond U+10FFFF", {"--count"}, "x\n\xC0\xAF\n\xED\xA0\x80\nx\xF4\x90\x80\x80\n",
         "79\n", 1, "typonaut-cli: line 2" + notUtf8 + "typonaut-cli: line 3" + notUtf8 + "typonaut-cli: line 4" + notUtf8},
        {"nothing is invalid with --bytes", {"--bytes", "--count"}, "\xFF\xFE\n", "133\n", 0, ""},
        {"a long word is quoted up to a character at 256 bytes", {"--domain"},
         std::string(255, 'a') + EAcute + std::string((1 << 20) - 257, '_') + "\n", "", 1,
         "typonaut-cli: line 1: '" + std::string(255, 'a') + "'... is not a domain name\n"},
        {"and one of 256 bytes whole", {"--domain"}, std::string(253, 'a') + EAcute + "_\n", "", 1,
         "typonaut-cli: line 1: '" + std::string(253, 'a') + EAcute + "_' is not a domain name\n"},
        {"a file with no name", {"--match", "cat", "-f", ""}, "ca\n", "ca\n", 1,
         "typonaut-cli: cannot read '': No such file or directory\n"},
        {"a file that cannot be read", {"--match", "cat", "-f", "/"}, "ca\n", "ca\n", 1,
         "typonaut-cli: cannot read '/': Is a directory\n"},
        // --bytes cannot go with --domain: no message points to it there.
        {"a name that is not UTF-8 under --domain", {"--domain", "-m", "paypal.com"}, "paypa1.com\n\xFF.com\n",
         "paypa1.com\n", 1, "typonaut-cli: line 2: not valid UTF-8\n"},
        {"and on several threads", {"--domain", "-j", "3", "-m", "paypal.com"}, "\xFF.com\npaypa1.com\n",
         "paypa1.com\n", 1, "typonaut-cli: line 1: not valid UTF-8\n"},
        {"a word that is not UTF-8 under -i", {"-i", "-m", "cat", "\xFF"}, "cat\n", "cat\n", 1,
         "typonaut-cli: argument 2: not valid UTF-8\n"},
        {"a www. brand, with a note", {"--domain", "-m", "www.paypal.com"}, "paypa1.com\n", "paypa1.com\n", 0,
         "typonaut-cli: argument 1: 'www.paypal.com' is protected as its domain without www., which covers its "
         "hosts\n"},
        {"a file name taken for a domain", {"--domain", "--match", "paypal.com", "names.txt"}, "", "", 1,
         "typonaut-cli: argument 2: 'names.txt' ends in no suffix of the Public Suffix List: a file name? (names are "
         "read from standard input)\n"},
        {"an empty protected list", {"-f", "/dev/null"}, "cat\n", "", 1,
         "typonaut-cli: no protected word: nothing to match names against\n"},
        {"a dictionary that cannot be read", {"--domain", "--contains", "--dictionary=/nonexistent/words", "-m", "ebay.com"},
         "ebaylogin.com\n", "", 1,
         "typonaut-cli: cannot use the dictionary: /nonexistent/words: No such file or directory\n"},
        // Every brand needs it: a run of letters that is a word reads as one.
        {"and for a long brand", {"--domain", "--contains", "--dictionary=/nonexistent/words", "-m",
                                  "steamcommunity.com"},
         "steamcommunity-login.com\n", "", 1,
         "typonaut-cli: cannot use the dictionary: /nonexistent/words: No such file or directory\n"},
        {"a table of lookalikes that cannot be read", {"--domain", "--contains", "--lookalikes=/", "-m", "ebay.com"},
         "ebaylogin.com\n", "", 1, "typonaut-cli: cannot use the table of lookalikes: /: Is a directory\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Result result = RunCli(c.args, c.input);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
    }
}

TEST(Cli, ReaderThatStopsEarlyEndsTheRunQuietly)
{
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    TempFile err;
    // About 536 million entries: only a reader that goes away ends it soon.
    Streams streams;
    streams.outFd = pipeFds[1];
    // The child must not keep the read end of its own output pipe. As long as any process holds a
    // read end, closing ours would not break the pipe, and the program would go on until the pipe
    // filled and then wait for ever.
    streams.closeFd = pipeFds[0];
    streams.err = err.path.c_str();
    const pid_t pid = Start({TYPONAUT_CLI, std::string(32767, 'q')}, streams);
    ASSERT_GT(pid, 0);
    // The parent gives up its write end after the start, so that the child's is the last one. If
    // the program died at once, the read below would return 0 and fail the test instead of waiting
    // without end.
    close(pipeFds[1]);
    char head[4096];
    // This waits until the program has written something, so the pipe is closed on it in the
    // middle of its list and not before it began.
    ASSERT_GT(read(pipeFds[0], head, sizeof head), 0);
    close(pipeFds[0]);
    // A reader that has gone is a normal end: status 0, and nothing on standard error about the
    // broken pipe.
    EXPECT_EQ(Wait(pid), 0);
    EXPECT_EQ(Slurp(err.path), "");
}

// Into a pipe the output goes in pieces of half its capacity: the bytes
// are those that a file gets, in a pipe of the default size and of a page.
TEST(Cli, PipeGetsTheBytesThatAFileGets)
{
    std::string input;
    // The words are 1 to 40 letters long, on both sides of the 32 bytes at which the program
    // changes its way of spelling. Every seventh line, from the first on, gets " x" at its end and
    // so a list with the round without spaces.
    for (int i = 0; i < 300; ++i)
        input += std::string(1 + i % 40, char('a' + i % 26)) + (i % 7 ? "\n" : " x\n");
    TempFile in;
    std::ofstream(in.path, std::ios::binary) << input;
    const std::vector<std::string> args = {TYPONAUT_CLI, "--crlf"};
    const std::string expected = RunProgram(args, input).out;
    // A check on the test itself: more than 1 MiB is many times what either pipe holds, so the
    // output has to be handed over in a long run of pieces, with the program waiting for room
    // between them.
    ASSERT_GT(expected.size(), 1u << 20);
    for (const int capacity : {0, 4096}) {
        SCOPED_TRACE(capacity ? "a pipe of one page" : "a pipe of the default size");
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        if (capacity) {
            // The kernel rounds a pipe's capacity up to whole pages and returns what it set, so
            // equality also confirms that a page is 4096 bytes here. Capacity 0 in the loop stands
            // for leaving the default as it is.
            ASSERT_EQ(fcntl(pipeFds[1], F_SETPIPE_SZ, capacity), capacity);
        }
        Streams streams;
        streams.in = in.path.c_str();
        streams.outFd = pipeFds[1];
        streams.closeFd = pipeFds[0];
        const pid_t pid = Start(args, streams);
        ASSERT_GT(pid, 0);
        // Without this the loop below would never end: read returns 0 only when the last write end
        // is closed, and the parent would be holding one.
        close(pipeFds[1]);
        std::string out;
        char block[1 << 16];
        for (ssize_t n; (n = read(pipeFds[0], block, sizeof block)) > 0;)
            out.append(block, std::size_t(n));
        close(pipeFds[0]);
        EXPECT_EQ(Wait(pid), 0);
        // The comparison is made inside EXPECT_TRUE because EXPECT_EQ would print both texts, more
        // than a megabyte each, on a failure. The sizes are enough to tell lost bytes from changed
        // ones.
        EXPECT_TRUE(out == expected) << out.size() << " bytes, not " << expected.size();
    }
}

// A feed that stays open (tail -f): what a line gives is out before the
// next line comes, not when a buffer fills or the input ends.
TEST(Cli, OutputIsHandedOnWhenTheInputWaits)
{
    const struct {
        const char *name;
        std::vector<std::string> args;
        std::string line, out;
    } cases[] = {
        {"names", {"--match", "paypal"}, "paypa\n", "paypa\n"},
        {"words", {}, "a\n", Lines(typonaut::BuildMisspellList("a"))},
        {"counts", {"--count"}, "cat\n", "188\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int in[2], out[2];
        // Close-on-exec keeps the program from inheriting the parent's ends under their own
        // numbers. If it held the write end of its own input, closing ours at the end would not
        // give it an end of input, and the final wait would not return.
        ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
        ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
        Streams streams;
        streams.inFd = in[0];
        streams.outFd = out[1];
        std::vector<std::string> command = {TYPONAUT_CLI};
        command.insert(command.end(), c.args.begin(), c.args.end());
        const pid_t pid = Start(command, streams);
        ASSERT_GT(pid, 0);
        close(in[0]);
        close(out[1]);
        // The line is a few bytes long and fits in an empty pipe, so it goes in with one write.
        // The write end stays open afterwards: the program sees neither more input nor its end,
        // which is the state being tested.
        ASSERT_EQ(write(in[1], c.line.data(), c.line.size()), ssize_t(c.line.size()));
        std::string got;
        // Generous: only a program that holds its output waits this long.
        for (pollfd ready{out[0], POLLIN, 0}; got.size() < c.out.size() && poll(&ready, 1, 20000) == 1;) {
            char block[4096];
            const ssize_t n = read(out[0], block, sizeof block);
            if (n <= 0)
                break;
            got.append(block, std::size_t(n));
        }
        EXPECT_EQ(got, c.out);
        // Only now does the input end. The comparison has already been made, so output that was
        // written just because the input closed cannot pass for output handed on in time.
        close(in[1]);
        close(out[0]);
        EXPECT_EQ(Wait(pid), 0);
    }
}

// A caller that made its pipes non-blocking (O_NONBLOCK is the pipe's,
// not the descriptor's): the program waits for input and for room for its
// output as it waits on any pipe. The first line's output comes back
// before the rest is written, so that the program meets an empty input;
// the rest's fills the output pipe.
TEST(Cli, NonBlockingPipesAreWaitedFor)
{
    // The names decide how much output there is. Two in three are "paypa", an entry of paypal's
    // list, and the others end in a digit that is not among a to z. That gives 26,666 matches of 6
    // bytes, 159,996 bytes, more than the 65,536 that a Linux pipe holds by default.
    std::string words, names;
    for (int i = 0; i < 30; ++i)
        words += std::string(20 + i % 20, char('a' + i % 26)) + "\n";
    for (int i = 0; i < 40000; ++i)
        names += i % 3 ? "paypa\n" : "paypa1\n";
    const struct {
        const char *name;
        std::vector<std::string> args;
        std::string first, rest;
    } cases[] = {
        {"words", {}, "a\n", words},
        {"counts", {"--count"}, "cat\n", words},
        {"names", {"--match", "paypal", "-j", "1"}, "paypa\n", names},
        {"names on four threads", {"--match", "paypal", "-j", "4"}, "paypa\n", names},
    };
    // A program that gave up leaves a pipe without a reader.
    const auto oldPipe = std::signal(SIGPIPE, SIG_IGN);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Two runs on ordinary files give the references: one for the whole input, and one for the
        // first line alone, which says how many bytes to wait for before the rest is sent.
        const Result expected = RunCli(c.args, c.first + c.rest), first = RunCli(c.args, c.first);
        int in[2], out[2];
        ASSERT_EQ(pipe2(in, O_CLOEXEC | O_NONBLOCK), 0);
        ASSERT_EQ(pipe2(out, O_CLOEXEC | O_NONBLOCK), 0);
        TempFile err;
        Streams streams;
        streams.inFd = in[0];
        streams.outFd = out[1];
        streams.err = err.path.c_str();
        std::vector<std::string> command = {TYPONAUT_CLI};
        command.insert(command.end(), c.args.begin(), c.args.end());
        const pid_t pid = Start(command, streams);
        ASSERT_GT(pid, 0);
        close(in[0]);
        close(out[1]);
        std::string got;
        // Waits for output, then reads it; false at its end.
        const auto readSome = [&] {
            pollfd ready{out[0], POLLIN, 0};
            char block[4096];
            const ssize_t n = poll(&ready, 1, 20000) == 1 ? read(out[0], block, sizeof block) : 0;
            if (n > 0)
                got.append(block, std::size_t(n));
            return n > 0;
        };
        ASSERT_EQ(write(in[1], c.first.data(), c.first.size()), ssize_t(c.first.size()));
        // Once all of the first line's output is back, the program has used up its input and its
        // next read meets an empty pipe. Sending the rest earlier could hide a program that takes
        // EAGAIN for an error or for the end.
        while (got.size() < first.out.size() && readSome()) {
        }
        EXPECT_EQ(got, first.out);
        // Read while writing: the program waits for room too.
        for (std::string_view rest = c.rest; !rest.empty();) {
            // Both directions are watched at once. If the test only wrote, the program would fill
            // its output pipe, stop reading, and let the input pipe fill as well, and the two
            // would wait for each other for ever.
            pollfd ready[2] = {{in[1], POLLOUT, 0}, {out[0], POLLIN, 0}};
            ASSERT_GT(poll(ready, 2, 20000), 0);
            // Any event on the output counts, not only data: a hang-up also has to be looked at,
            // and readSome then returns false at the end of the stream. If the program has closed
            // its output, there is no point in sending more.
            if (ready[1].revents != 0 && !readSome())
                break;
            if (ready[0].revents & POLLOUT) {
                // A non-blocking write may take only part of the text, so the view is shortened by
                // what went in. An error leaves it as it is, and the next turn polls again.
                const ssize_t n = write(in[1], rest.data(), rest.size());
                if (n > 0)
                    rest.remove_prefix(std::size_t(n));
            } else if (ready[0].revents != 0) {
                // The input pipe reports something other than room, such as an error because its
                // reader has gone. Leaving the loop lets the checks below show the status and the
                // message of the program that gave up.
                break;
            }
        }
        // The end of input comes first and the rest of the output is read after it, before the
        // wait. Waiting earlier could block for ever, with the program stuck on a full output pipe
        // that nobody empties.
        close(in[1]);
        while (readSome()) {
        }
        close(out[0]);
        EXPECT_EQ(Wait(pid), 0);
        EXPECT_EQ(Slurp(err.path), "");
        EXPECT_TRUE(got == expected.out) << got.size() << " bytes, not " << expected.out.size();
    }
    std::signal(SIGPIPE, oldPipe);
}

TEST(Cli, FailedWriteIsAnError)
{
    for (const char *arg : {"cat", "--help", "--version"}) {
        SCOPED_TRACE(arg);
        // Writes to /dev/full fail with ENOSPC on Linux. The help and version texts are short
        // enough to sit in a buffer until the program ends, so their failure is noticed only if
        // the last flush is checked too.
        const Result result = RunCli({arg}, {}, "/dev/full");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "typonaut-cli: cannot write output: No space left on device\n");
    }
}

TEST(Cli, UnreadableInputIsAnError)
{
    // A folder as standard input: read gives EISDIR.
    const Result result = RunCli({"--count"}, {}, nullptr, "/");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "typonaut-cli: cannot read standard input: Is a directory\n");
}

// What --count prints for one line of standard input, as the library
// counts the same line given as a word.
std::string CountOf(const std::string &line, bool bytes)
{
    const std::size_t spaces = std::size_t(std::count(line.begin(), line.end(), ' '));
    const auto n = bytes ? std::optional(line.size()) : typonaut::Utf8Length(line);
    return n ? typonaut::MisspellListSizeText(*n, spaces) + "\n" : "";
}

TEST(Cli, CountOfStandardInputIsEachLinesCountAsAWord)
{
    // The program reads a file 65,536 bytes at a time: each character, each
    // invalid sequence and a CR before the line break, cut by the end of
    // the first block at each of its places.
    const std::vector<std::string> pieces = {EAcute, "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC3", "\xE2\x82",
                                             "\xE0\x80\x80", "\xF0\x9F\x98", "\r", "\r\n"};
    for (const std::string &piece : pieces) {
        for (std::size_t cut = 1; cut <= piece.size(); ++cut) {
            // With 65536 - cut letters in front, the first block ends `cut` bytes into the piece.
            // For é and a cut of 1, that is 65,535 letters and C3 in the first block, with A9
            // starting the second. The b behind the piece makes sure that something follows it on
            // the line.
            const std::string line = std::string(65536 - cut, 'a') + piece + (piece == "\r\n" ? "" : "b");
            SCOPED_TRACE("the block ends " + std::to_string(cut) + " bytes into piece " + std::to_string(&piece - pieces.data()));
            // For the piece "\r\n" both bytes belong to the line end and not to the word. The "\n"
            // added in the run below then makes a blank second line, which gives no output. A lone
            // CR is followed by b, so it stays in the word and is counted.
            const std::string word = line.substr(0, line.size() - (piece == "\r\n" ? 2 : 0));
            const Result result = RunCli({"--count"}, line + "\n");
            EXPECT_EQ(result.out, CountOf(word, false));
            // An empty expected count means a line that is not UTF-8, and so status 1. With
            // --bytes, below, the same line is always countable.
            EXPECT_EQ(result.status, CountOf(word, false).empty() ? 1 : 0);
            EXPECT_EQ(RunCli({"--count", "--bytes"}, line + "\n").out, CountOf(word, true));
        }
    }
}

TEST(Cli, CountOfRandomInputIsTheLibrarysForEachLine)
{
    // Lines of up to 150,000 characters, some of them not UTF-8.
    const std::vector<std::string> valid = {"a", " ", "\r", EAcute, "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
    const std::vector<std::string> invalid = {"\xC3", "\x80", "\xE2\x82", "\xE0\x80\x80", "\xED\xA0\x80",
                                              "\xF4\x90\x80\x80", "\xF0\x9F\x98", "\xFF"};
    std::mt19937 random(11);
    std::string input, characters, bytes, notUtf8;
    // The loop goes on until the input passes 4,000,000 bytes. `number` follows the line numbers
    // that the program uses in its messages, so it has to count each line written, blank ones
    // included.
    for (std::size_t number = 1; input.size() < 4'000'000; ++number) {
        std::string line;
        for (std::size_t n = random() % 150'000; n > 0; --n)
            line += valid[random() % valid.size()];
        // About one line in three is given an invalid sequence at a random byte, which may fall
        // inside a character and split it. What is expected is not assumed from this but asked of
        // Utf8Length below, on the line as it finally stands.
        if (random() % 3 == 0)
            line.insert(random() % (line.size() + 1), invalid[random() % invalid.size()]);
        const bool crlf = random() % 2;
        input += line + (crlf ? "\r\n" : "\n");
        // If the line ends in a CR of its own and only "\n" was added, the program sees a CR LF
        // and drops that CR, so the expected word loses it as well. If "\r\n" was added, only the
        // added CR goes, and one that the line already had stays in the word.
        if (!crlf && !line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t spaces = std::size_t(std::count(line.begin(), line.end(), ' '));
        // A line left empty is skipped by the program in both modes, with no count and no message.
        // One that was a single CR before the "\n" is empty by now too.
        if (!line.empty()) {
            if (const auto n = typonaut::Utf8Length(line))
                characters += typonaut::MisspellListSizeText(*n, spaces) + "\n";
            else
                notUtf8 += "typonaut-cli: line " + std::to_string(number)
                           + ": not valid UTF-8 (use --bytes to take bytes as they are)\n";
            bytes += typonaut::MisspellListSizeText(line.size(), spaces) + "\n";
        }
        // About every fifth line is followed by a blank one. It adds nothing to the expected
        // output but moves the numbers of all later lines by one.
        if (random() % 5 == 0) {
            input += "\n";
            ++number;
        }
    }
    const Result result = RunCli({"--count"}, input);
    EXPECT_EQ(result.status, notUtf8.empty() ? 0 : 1);
    EXPECT_EQ(result.out, characters);
    EXPECT_EQ(result.err, notUtf8);
    const Result bytesResult = RunCli({"--count", "--bytes"}, input);
    EXPECT_EQ(bytesResult.status, 0);
    EXPECT_EQ(bytesResult.out, bytes);
}

TEST(Cli, BlankInputLinesAreSkippedButAnEmptyArgumentIsAnError)
{
    // "cat" has 188 entries, of which 183 differ: the word itself arises from three substitutions,
    // and each of its three letters doubled arises from two insertions, so 2 + 3 repeats go. In
    // the first of the rows with a mark, only the mark stands on the line, which makes it a blank
    // line. The literals are split before "cat" and "cta" because c is a hexadecimal digit and
    // would be read into the escape.
    ExpectRows({
        {"blank lines", {"--count"}, "\n\r\ncat\n\n", "188\n", 0},
        // A byte order mark before the first line is no part of it, in
        // each reader: the one that measures, the lines, the threads'.
        {"a byte order mark, measured", {"--count"}, "\xEF\xBB\xBF\ncat\n", "188\n", 0},
        {"a byte order mark, a word", {"--count", "--unique"}, "\xEF\xBB\xBF" "cat\n", "183\n", 0},
        {"a byte order mark, a name", {"-j", "1", "-m", "cat"}, "\xEF\xBB\xBF" "cta\n", "cta\n", 0},
        {"a byte order mark, a name on threads", {"-j", "4", "-m", "cat"}, "\xEF\xBB\xBF" "cta\n", "cta\n", 0},
        {"only one: a second is a character", {"--count"}, "\xEF\xBB\xBF\xEF\xBB\xBF\n", "79\n", 0},
        {"empty argument", {"--count", "", "cat"}, "", "188\n", 1},
    });
}

namespace {

// Returns one part more than there are separators, so empty fields are kept and empty text gives
// one empty part. Output that ends in a line break therefore has an empty last part: "a\nb\n"
// gives "a", "b" and "".
std::vector<std::string> Split(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

// The entry that a row's label says: its edit applied to the word of its
// round, one byte a position (the words below are ASCII).
std::string Apply(std::string word, const std::vector<std::string> &row)
{
    if (row[2] == "nospace")
        word.erase(std::remove(word.begin(), word.end(), ' '), word.end());
    // Positions in a row count from 1. An insertion may name the position after the last, so "cat"
    // with p = 4 and the letter a gives "cata". An exchange with p = 2 and q = 3 gives "cta".
    const std::size_t p = std::stoul(row[4]) - 1;
    if (row[3] == "deletion")
        return word.erase(p, 1);
    if (row[3] == "substitution")
        return word.replace(p, 1, row[6]);
    if (row[3] == "insertion")
        return word.insert(p, row[6]);
    // Whatever is none of the three series above is taken as an exchange, the only one with a q. A
    // position outside the word, or an empty q, throws and fails the test instead of touching
    // memory beyond the text.
    std::swap(word.at(p), word.at(std::stoul(row[5]) - 1));
    return word;
}

} // namespace

TEST(Cli, ALineLongerThanTheLimitStopsTheReadingOfItsInput)
{
    // The limit is 2^20 = 1,048,576 bytes: `longest` is just taken and `longer` is one byte too
    // many.
    const std::string longest(std::size_t(1) << 20, 'a'), longer = longest + 'a';
    const std::string tooLong = ": longer than 1048576 bytes\n";
    TempFile words, longestWords;
    std::ofstream(words.path) << "cat\n" << longer << "\ndog\n";
    // With its CR LF this line takes 1,048,578 bytes in the file. It has to be accepted all the
    // same, because the line end is not counted.
    std::ofstream(longestWords.path) << "cat\n" << longest << "\r\ndog\n";
    const auto dictionary = [](const std::string &path) {
        return std::vector<std::string>{"--domain", "--contains", "--dictionary", path, "-m", "ebay.com"};
    };
    struct Case {
        const char *name;
        std::vector<std::string> args;
        std::string input;
        const char *inPath;
        std::string out;
        int status;
        std::string err;
    };
    // Going past the limit ends the reading of that input: "dog" after the long line is never
    // listed, while what came before it has been. That differs from a line that is not UTF-8,
    // which is skipped. The cases with /dev/zero show that the limit works without a line break
    // ever coming, since otherwise the reading would not end.
    const std::vector<Case> cases = {
        {"words", {}, "cat\n" + longer + "\ndog\n", nullptr, Lines(typonaut::BuildMisspellList("cat")), 1,
         "typonaut-cli: line 2" + tooLong},
        {"words with no line break", {}, "", "/dev/zero", "", 1, "typonaut-cli: line 1" + tooLong},
        {"names", {"--match", "cat", "dog"}, "cat\n" + longer + "\r\ndog\n", nullptr, "cat\n", 1,
         "typonaut-cli: line 2" + tooLong},
        {"the longest name, its CR not counted", {"--match", "dog"}, longest + "\r\ndog\n", nullptr, "dog\n", 0, ""},
        {"words of a file", {"--match-file", words.path}, "cat\ndog\n", nullptr, "cat\n", 1,
         "typonaut-cli: " + words.path + ": line 2" + tooLong},
        {"a file with no line break", {"--match", "cat", "-f", "/dev/zero"}, "cat\n", nullptr, "cat\n", 1,
         "typonaut-cli: /dev/zero: line 1" + tooLong},
        {"a unique count holds the word", {"-uc"}, longer + "\n", nullptr, "", 1, "typonaut-cli: line 1" + tooLong},
        // A list that --contains reads, its line break read after the
        // limit was passed.
        {"a dictionary", dictionary(words.path), "ebay-login.com\n", nullptr, "", 1,
         "typonaut-cli: cannot use the dictionary: " + words.path + ": line 2" + tooLong},
        {"the longest line of a dictionary, its CR not counted", dictionary(longestWords.path), "ebay-login.com\n",
         nullptr, "ebay-login.com\n", 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Names are read a line at a time on one thread, in blocks on more.
        const bool matching = !c.args.empty() && c.args.front().starts_with("--match");
        for (const char *jobs : matching ? std::vector<const char *>{"-j1", "-j2"} : std::vector<const char *>{""}) {
            SCOPED_TRACE(jobs);
            std::vector<std::string> args = c.args;
            if (*jobs)
                args.push_back(jobs);
            const Result result = RunCli(args, c.input, nullptr, c.inPath);
            EXPECT_EQ(result.status, c.status);
            EXPECT_EQ(result.out, c.out);
            EXPECT_EQ(result.err, c.err);
        }
    }
}

TEST(Cli, TsvLabelsSayHowEachEntryIsMade)
{
    std::mt19937 random(7);
    const std::string alphabet = "ab  cA";
    for (int w = 0; w < 20; ++w) {
        std::string word(1 + random() % 8, 'a');
        // Two of the six characters are spaces, so about a third of each word is, and many words
        // have a second round. A hyphen cannot come up, and the capital checks that letters keep
        // their case.
        for (char &c : word)
            c = alphabet[random() % alphabet.size()];
        // Every other word with an alphabet of a space, a letter of two
        // bytes and letters of the word.
        const bool given = w % 2;
        const std::u32string letters = given ? U"b \u00E9A" : U"abcdefghijklmnopqrstuvwxyz";
        SCOPED_TRACE("word '" + word + (given ? "' with an alphabet" : "'"));
        std::vector<std::string> args = {"--format=tsv", "--", word};
        // The literal is in two parts because A is a hexadecimal digit and would otherwise be
        // taken into the escape before it. The option goes to the front, ahead of the "--" that
        // ends the options.
        if (given)
            args.insert(args.begin(), "--alphabet=b \xC3\xA9" "A");
        const Result result = RunCli(args);
        ASSERT_EQ(result.status, 0);
        std::vector<std::string> lines = Split(result.out, '\n');
        // The output ends in a line break, so splitting it leaves an empty part at the end. That
        // part and the header are taken off before the rows are counted, so that row i stands for
        // entry i of the list.
        ASSERT_EQ(lines.back(), "");
        lines.pop_back();
        ASSERT_EQ(lines.front(), "word\tentry\tround\tseries\tp\tq\tletter\tname\tsuffix");
        lines.erase(lines.begin());
        // The word is ASCII, so its size in bytes is its number of characters. This has to be an
        // assertion that stops the test, because the loop below uses the row number as an index
        // into the library's list.
        ASSERT_EQ(lines.size(), typonaut::MisspellListSize(word.size(), typonaut::PositionedWord<char>(word).spaces(),
                                                           letters.size()));
        const auto list = typonaut::BuildMisspellList(word, typonaut::Utf8Letters(letters));
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const auto row = Split(lines[i], '\t');
            ASSERT_EQ(row.size(), 9u) << lines[i];
            EXPECT_EQ(row[0], word);
            EXPECT_EQ(row[1], list[i]) << "row " << i;
            // Two separate checks meet here: the entry equals the library's at the same place, and
            // the label, applied to the word, leads to that entry. A wrong label with a right
            // entry would pass the first alone.
            EXPECT_EQ(Apply(word, row), row[1]) << lines[i];
            // A q is present exactly for exchanges, and below, a letter exactly for the other two
            // series that put one in. Fields that do not apply are empty but still there, which
            // keeps each row at nine.
            EXPECT_EQ(row[5].empty(), row[3] != "exchange") << lines[i];
            EXPECT_EQ(row[6].empty(), row[3] == "deletion" || row[3] == "exchange") << lines[i];
            // No name is read and no suffix split off in a list.
            EXPECT_EQ(row[7] + row[8], "") << lines[i];
        }
    }
}

TEST(Cli, LabelledOutputWithTheOtherOptions)
{
    const std::string header = "word\tentry\tround\tseries\tp\tq\tletter\tname\tsuffix";
    ExpectRows({
        {"count is unchanged", {"--format=tsv", "--count", "ab"}, "", "133\n", 0},
        {"unique count is unchanged", {"--format=jsonl", "-uc", "ab"}, "", "130\n", 0},
    });
    // Tab, backslash and line break escaped in TSV; JSON as RFC 8259 says.
    const std::string word = "t\tb\\n\nx";
    const Result tsv = RunCli({"--format=tsv", word});
    EXPECT_EQ(Split(tsv.out, '\n')[1], "t\\tb\\\\n\\nx\t\\tb\\\\n\\nx\tword\tdeletion\t1\t\t\t\t");
    const Result json = RunCli({"--format=jsonl", "--crlf", "a\"b"});
    // JSON lines have no header, so part 0 is already the first record. The CR at its end is left
    // from --crlf, since only the LF was used to split.
    EXPECT_EQ(Split(json.out, '\n')[0],
              "{\"word\":\"a\\\"b\",\"entry\":\"\\\"b\",\"round\":\"word\",\"series\":\"deletion\",\"p\":1,\"q\":null,"
              "\"letter\":null,\"name\":null,\"suffix\":null}\r");
    // A byte that is not UTF-8, let in by --bytes, is escaped by its value.
    const Result bytes = RunCli({"--format=jsonl", "--bytes", "\xFFx"});
    // Record 1 is the deletion at 2, whose entry is the byte FF alone. The first 30 characters
    // reach just into the entry's escape, enough to show that it is written as one and not as a
    // raw byte.
    EXPECT_EQ(Split(bytes.out, '\n')[1].substr(0, 30), "{\"word\":\"\\u00ffx\",\"entry\":\"\\u0");
    // The first occurrence of each entry keeps its label: "aa" itself is
    // the substitution of a at 1, and "a" the deletion at 1.
    const Result unique = RunCli({"--format=tsv", "--unique", "aa"});
    const auto rows = Split(unique.out, '\n');
    EXPECT_EQ(rows[0], header);
    EXPECT_EQ(rows[1], "aa\ta\tword\tdeletion\t1\t\t\t\t");
    EXPECT_EQ(rows[2], "aa\taa\tword\tsubstitution\t1\t\ta\t\t");
    // The header; "a"; "ca" for each c, then "ac" but for "aa"; "caa" for
    // each c, then "aca" and "aac" but for "aaa"; the exchange gives "aa".
    EXPECT_EQ(std::count(unique.out.begin(), unique.out.end(), '\n'), 1 + 1 + 26 + 25 + 26 + 25 + 25);
    EXPECT_EQ(RunCli({"--format=xml", "a"}).status, 2);
    // The 55 characters are the header with its line break, 47, and 8 of the first row. The
    // deletion from "a" leaves an empty entry, which CSV shows as nothing between two commas.
    EXPECT_EQ(RunCli({"--format=csv", "a"}).out.substr(0, 55), "word,entry,round,series,p,q,letter,name,suffix\na,,word,");
    // A letter is written as the entry holds it: UTF-8, or with --bytes the
    // byte, which JSON writes as the escape of its value.
    const auto jsonRecord = [](const std::string &entry, const std::string &series, const char *p) {
        return "{\"word\":\"x\",\"entry\":\"" + entry + "\",\"round\":\"word\",\"series\":\"" + series + "\",\"p\":" + p
               + ",\"q\":null,\"letter\":\"\\u00e9\",\"name\":null,\"suffix\":null}\n";
    };
    // A word that needs no escape, with a letter that does.
    const auto tsvRow = [](const std::string &entry, const char *series, const char *p, const char *letter) {
        return "x\t" + entry + "\tword\t" + series + "\t" + p + "\t\t" + letter + "\t\t\n";
    };
    const auto quoteRecord = [](const std::string &entry, const std::string &series, const char *p) {
        return "{\"word\":\"x\",\"entry\":\"" + entry + "\",\"round\":\"word\",\"series\":\"" + series
               + "\",\"p\":" + p + ",\"q\":null,\"letter\":\"\\\"\",\"name\":null,\"suffix\":null}\n";
    };
    // A word of one character of two bytes, whole in some edits.
    const auto cutRecord = [](const std::string &entry, const char *series, const char *p, const char *q,
                              const char *letter) {
        return "{\"word\":\"" + EAcute + "\",\"entry\":\"" + entry + "\",\"round\":\"word\",\"series\":\"" + series
               + "\",\"p\":" + p + ",\"q\":" + q + ",\"letter\":" + letter + ",\"name\":null,\"suffix\":null}\n";
    };
    ExpectRows({
        {"a backslash as a letter", {"--format=tsv", "-a", "\\\\", "x"}, "",
         header + "\n" + tsvRow("", "deletion", "1", "") + tsvRow("\\\\", "substitution", "1", "\\\\")
             + tsvRow("\\\\x", "insertion", "1", "\\\\") + tsvRow("x\\\\", "insertion", "2", "\\\\"),
         0},
        {"a quote as a letter", {"--format=jsonl", "-a", "\"", "x"}, "",
         "{\"word\":\"x\",\"entry\":\"\",\"round\":\"word\",\"series\":\"deletion\",\"p\":1,\"q\":null,\"letter\":null,"
         "\"name\":null,\"suffix\":null}\n"
             + quoteRecord("\\\"", "substitution", "1") + quoteRecord("\\\"x", "insertion", "1")
             + quoteRecord("x\\\"", "insertion", "2"),
         0},
        {"a letter of two bytes", {"--format=tsv", "-a", EAcute, "x"}, "",
         header + "\nx\t\tword\tdeletion\t1\t\t\t\t\nx\t" + EAcute + "\tword\tsubstitution\t1\t\t" + EAcute
             + "\t\t\nx\t" + EAcute + "x\tword\tinsertion\t1\t\t" + EAcute + "\t\t\nx\tx" + EAcute
             + "\tword\tinsertion\t2\t\t" + EAcute + "\t\t\n",
         0},
        {"a byte", {"--format=jsonl", "-b", "-a", EAcute, "x"}, "",
         "{\"word\":\"x\",\"entry\":\"\",\"round\":\"word\",\"series\":\"deletion\",\"p\":1,\"q\":null,\"letter\":null,"
         "\"name\":null,\"suffix\":null}\n"
             + jsonRecord("\\u00e9", "substitution", "1") + jsonRecord("\\u00e9x", "insertion", "1")
             + jsonRecord("x\\u00e9", "insertion", "2"),
         0},
        {"--bytes: an edit that cuts a character escapes its bytes", {"--format=jsonl", "-b", "-a", "x", EAcute}, "",
         cutRecord("\\u00a9", "deletion", "1", "null", "null") + cutRecord("\\u00c3", "deletion", "2", "null", "null")
             + cutRecord("x\\u00a9", "substitution", "1", "null", "\"x\"")
             + cutRecord("\\u00c3x", "substitution", "2", "null", "\"x\"")
             + cutRecord("x" + EAcute, "insertion", "1", "null", "\"x\"")
             + cutRecord("\\u00c3x\\u00a9", "insertion", "2", "null", "\"x\"")
             + cutRecord(EAcute + "x", "insertion", "3", "null", "\"x\"")
             + cutRecord("\\u00a9\\u00c3", "exchange", "1", "2", "null"),
         0},
    });
}

TEST(Cli, MatchFindsTheNamesThatAreEntriesOfAProtectedList)
{
    TempFile brands, ba;
    // The blank line and the CR LF are there on purpose: a list of protected words is read by the
    // rules for standard input, so the blank line is no word and the CR is no part of "brand".
    std::ofstream(brands.path) << "example.com\n\nbrand\r\n";
    std::ofstream(ba.path) << "ba\n";
    // "foo" matches only when it is protected, the blank line is no name, and "example.com" comes
    // twice to show that names are not made unique. It matches itself because putting a letter in
    // its own place is one of the substitutions.
    const std::string names = "exampel.com\nexample.com\nfoo\n\nexmple.com\nbrandx\nexample.com\n";
    // Plain output writes a matching name once, however many lists hold it, while the labelled
    // formats write a record for each name and word. So "ab", given twice against "ab" and "ba",
    // makes 4 records. A word protected twice still gives one record. For "pay pal", "paypa1" is
    // found only in the round without spaces, where the substitution stands at 6, while "pay-pal"
    // puts the hyphen in the place of the space, at 4.
    ExpectRows({
        {"filter in input order", {"--match", "example.com"}, names,
         "exampel.com\nexample.com\nexmple.com\nexample.com\n", 0},
        {"a name of two lists once", {"--match", "example.com", "exampel.com"}, "example.com\n", "example.com\n", 0},
        {"words from a file and arguments", {"-m", "foo", "-f", brands.path}, names,
         "exampel.com\nexample.com\nfoo\nexmple.com\nbrandx\nexample.com\n", 0},
        {"the round without spaces counts", {"--match", "a b"}, "ab\nba\nxab\na\n", "ab\nba\nxab\na\n", 0},
        {"count of matches", {"--match", "--count", "example.com"}, names, "4\n", 0},
        {"count of records", {"--match", "--count", "--format=jsonl", "ab", "ba"}, "ab\nab\nx\n", "4\n", 0},
        {"a record for each name and word", {"--match", "--format=tsv", "ab", "ba", "ab"}, "ab\n",
         "word\tentry\tround\tseries\tp\tq\tletter\tname\tsuffix\n"
         "ab\tab\tword\tsubstitution\t1\t\ta\tab\t\n"
         "ba\tab\tword\texchange\t1\t2\t\tab\t\n",
         0},
        {"jsonl", {"--match", "--format=jsonl", "--crlf", "cat"}, "cta\n",
         "{\"word\":\"cat\",\"entry\":\"cta\",\"round\":\"word\",\"series\":\"exchange\",\"p\":2,\"q\":3,\"letter\":null,"
         "\"name\":\"cta\",\"suffix\":null}\r\n",
         0},
        {"a name that is not UTF-8", {"--match", "cat"}, "ca\n\xFF\ncat\n", "ca\ncat\n", 1},
        {"csv", {"--match", "--format=csv", "cat", "c,t"}, "cta\nc,ta\n",
         "word,entry,round,series,p,q,letter,name,suffix\n"
         "cat,cta,word,exchange,2,3,,cta,\n"
         "\"c,t\",\"c,ta\",word,insertion,4,,a,\"c,ta\",\n",
         0},
        {"csv without its header", {"--match", "--format=csv", "--no-header", "--crlf", "cat"}, "cta\n",
         "cat,cta,word,exchange,2,3,,cta,\r\n", 0},
        {"tsv without its header", {"--match", "--format=tsv", "--no-header", "cat"}, "cta\n",
         "cat\tcta\tword\texchange\t2\t3\t\tcta\t\n", 0},
        {"--no-header has no header to leave out in jsonl", {"--match", "--no-header", "cat"}, "cta\n", "", 2},
        {"a name with a NUL leaves the suffixes of the next", {"--domain", "-m", "paypal.com"},
         "a" + std::string(1, '\0') + ".ck\npaypa1.shop.ck\npaypa1.ck\n", "paypa1.shop.ck\n", 0},
        {"a word that is not UTF-8", {"--match", "\xFF", "cat"}, "ca\n", "ca\n", 1},
        {"a missing file", {"-f", "/nonexistent/brands.txt"}, "ca\n", "", 1},
        {"--match without a word", {"--match"}, "ca\n", "", 2},
        {"--match with only a file", {"--match", "-f", brands.path}, names,
         "exampel.com\nexample.com\nexmple.com\nbrandx\nexample.com\n", 0},
        {"an alphabet: ldh", {"--alphabet=ldh", "--match", "paypal"}, "paypa1\npay-pal\npaypa!\npaypaI\npaypal\n",
         "paypa1\npay-pal\npaypal\n", 0},
        {"a..z without one", {"--match", "paypal"}, "paypa1\npay-pal\npaypal\n", "paypal\n", 0},
        {"an alphabet, labelled", {"-a", "ldh", "--match", "--format=tsv", "paypal", "pay pal"}, "pay-pal\npaypa1\n",
         "word\tentry\tround\tseries\tp\tq\tletter\tname\tsuffix\n"
         "paypal\tpay-pal\tword\tinsertion\t4\t\t-\tpay-pal\t\n"
         "pay pal\tpay-pal\tword\tsubstitution\t4\t\t-\tpay-pal\t\n"
         "paypal\tpaypa1\tword\tsubstitution\t6\t\t1\tpaypa1\t\n"
         "pay pal\tpaypa1\tnospace\tsubstitution\t6\t\t1\tpaypa1\t\n",
         0},
        {"a letter of two bytes", {"-a", EAcute, "--match", "--format=jsonl", "cat"}, "c" + EAcute + "t\n",
         "{\"word\":\"cat\",\"entry\":\"c" + EAcute
             + "t\",\"round\":\"word\",\"series\":\"substitution\",\"p\":2,\"q\":null,\"letter\":\"" + EAcute
             + "\",\"name\":\"c" + EAcute + "t\",\"suffix\":null}\n",
         0},
        {"with --bytes, the byte", {"-b", "-a", EAcute, "--match", "cat"}, "c\xE9t\nc" + EAcute + "t\n", "c\xE9t\n", 0},
        {"records in the command line's order", {"--format=tsv", "-f", ba.path, "--match", "ab", "--", "-x"},
         "ab\n-a\n",
         "word\tentry\tround\tseries\tp\tq\tletter\tname\tsuffix\n"
         "ba\tab\tword\texchange\t1\t2\t\tab\t\n"
         "ab\tab\tword\tsubstitution\t1\t\ta\tab\t\n"
         "-x\t-a\tword\tsubstitution\t2\t\ta\t-a\t\n",
         0},
    });
}

// A brand anywhere in a name: each way that phishing names use one, the
// record saying where it stands and how, and what is never reported.
TEST(Cli, ContainsFindsTheBrandAnywhereInTheName)
{
    TempFile brands, allow, words, dictionary, runWords;
    // Neither file is a real word list: "zzq" becomes a word only through it, so a match on
    // "ebayzzq.com" proves that the named dictionary was used. "Login" is written with a capital
    // and still has to match the name's small letters.
    std::ofstream(words.path) << "zzq\nLogin\n";
    std::ofstream(runWords.path) << "americans\n";
    std::ofstream(brands.path) << "santander.com\nbarclays.com\nicloud.com\ndocusign.com\nebay.com\namazon.com\n"
                                  "steamcommunity.com\nmessenger.com\nwhatsapp.com\nirs.gov\npaypal.com\n";
    std::ofstream(allow.path) << "# ours\n\nexample.org\n";
    std::ofstream(dictionary.path) << "\xEF\xBB\xBFsecure\nlogin\n";
    const std::string header =
        "word\tentry\tround\tseries\tp\tq\tletter\tname\tsuffix\tat\thow\tedits\tseries2\tp2\tq2\tletter2\treadings\tscore\n";
    // The arguments that most label checks share. The lambda below adds to a copy, so one row's
    // extra options do not reach another's.
    const std::vector<std::string> tsv = {"--domain", "--contains", "-f", brands.path, "--format=tsv"};
    const auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = tsv;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    // In `at` the brand's place counts from 1 with both ends included: in "2015santander.com" four
    // digits come first, so 5-13. A name with two brands gives two records, in the order they
    // stand in the name. "steamcommyniity" needs two edits, y for u at 10 and an i put in at 12,
    // and uses the second set of columns. In "first.com" irs has letters on both sides and is not
    // reported, while the digit in "1irs.com" leaves it standing apart.
    ExpectRows({
        {"joined to words, with hyphens, in front of another domain, misspelt", tsv,
         "2015santander.com\nmybarclaysusaloan.com\nicloud-support.com\nuserid-icloud.com\n"
         "www.docusign.com.kwmgutterman.example.com\ncgi6.ebay.de.ws.example.com\n021-amazon-cloud.com\n"
         "accountamazn-help.com\nsteamcommyniity.com\nsantanderbp.com\nmessanger.whatapp.com.example.com\n",
         header + "santander.com\tsantander\tword\tcontains\t\t\t\t2015santander.com\tcom\t5-13\tpart\t0\t\t\t\t\t\t85\n"
         "barclays.com\tbarclays\tword\tcontains\t\t\t\tmybarclaysusaloan.com\tcom\t3-10\tpart\t0\t\t\t\t\t\t85\n"
         "icloud.com\ticloud\tword\tcontains\t\t\t\ticloud-support.com\tcom\t1-6\tpart\t0\t\t\t\t\t\t75\n"
         "icloud.com\ticloud\tword\tcontains\t\t\t\tuserid-icloud.com\tcom\t8-13\tpart\t0\t\t\t\t\t\t75\n"
         "docusign.com\tdocusign\tword\tcontains\t\t\t\twww.docusign.com.kwmgutterman.example.com\tcom\t5-12\tlabels\t0\t\t\t\t\t\t100\n"
         "ebay.com\tebay\tword\tcontains\t\t\t\tcgi6.ebay.de.ws.example.com\tcom\t6-9\tlabels\t0\t\t\t\t\t\t90\n"
         "amazon.com\tamazon\tword\tcontains\t\t\t\t021-amazon-cloud.com\tcom\t5-10\tpart\t0\t\t\t\t\t\t75\n"
         "amazon.com\tamazn\tword\tdeletion\t5\t\t\taccountamazn-help.com\tcom\t8-12\tpart\t1\t\t\t\t\t\t50\n"
         "steamcommunity.com\tsteamcommyniity\tword\tsubstitution\t10\t\ty\tsteamcommyniity.com\tcom\t1-15\tpart\t2\tinsertion\t12\t\ti\t\t35\n"
         "santander.com\tsantander\tword\tcontains\t\t\t\tsantanderbp.com\tcom\t1-9\tpart\t0\t\t\t\t\t\t85\n"
         "messenger.com\tmessanger\tword\tsubstitution\t5\t\ta\tmessanger.whatapp.com.example.com\tcom\t1-9\tlabels\t1\t\t\t\t\t\t75\n"
         "whatsapp.com\twhatapp\tword\tdeletion\t5\t\t\tmessanger.whatapp.com.example.com\tcom\t11-17\tlabels\t1\t\t\t\t\t\t75\n",
         0},
        // A whole-name match comes first and alone; the protected names and
        // their subdomains hold no brand, unless asked.
        {"paypal.com's own subdomains", tsv, "www.paypal.com\nebay.paypal.com\n",
         header + "paypal.com\tpaypal.com\tword\tsubstitution\t1\t\tp\twww.paypal.com\tcom\t\twhole\t1\t\t\t\t\t\t\n"
         "paypal.com\tpaypal.com\tword\tsubstitution\t1\t\tp\tebay.paypal.com\tcom\t\twhole\t1\t\t\t\t\t\t\n",
         0},
        {"--include-protected", with({"--include-protected"}), "ebay.paypal.com\n",
         header + "ebay.com\tebay\tword\tcontains\t\t\t\tebay.paypal.com\tcom\t1-4\tlabels\t0\t\t\t\t\t\t90\n"
         "paypal.com\tpaypal.com\tword\tsubstitution\t1\t\tp\tebay.paypal.com\tcom\t\twhole\t1\t\t\t\t\t\t\n",
         0},
        {"--allow", with({"--allow=" + allow.path}), "ebay.example.org\nlogin.ebay.example.org\nebay.example.net\n",
         header + "ebay.com\tebay\tword\tcontains\t\t\t\tebay.example.net\tnet\t1-4\tlabels\t0\t\t\t\t\t\t90\n", 0},
        // A short brand inside a label only at a boundary.
        {"irs inside first", {"--domain", "--contains", "--edits=0", "-m", "irs.gov"}, "first.com\nirs-refund.com\n1irs.com\n",
         "irs-refund.com\n1irs.com\n", 0},
        {"jsonl", {"--domain", "--contains", "--format=jsonl", "-m", "ebay.com"}, "secure-ebay.com\n",
         "{\"word\":\"ebay.com\",\"entry\":\"ebay\",\"round\":\"word\",\"series\":\"contains\",\"p\":null,\"q\":null,"
         "\"letter\":null,\"name\":\"secure-ebay.com\",\"suffix\":\"com\",\"at\":\"8-11\",\"how\":\"part\",\"edits\":0,"
         "\"series2\":null,\"p2\":null,\"q2\":null,\"letter2\":null,\"readings\":\"\",\"score\":75}\n",
         0},
        // Letters joined to a short brand count when they are words of 3
        // letters or more; a name is read through the table held unless
        // another is named.
        {"words joined, and the table held", {"--domain", "--contains", "-m", "ebay.com"},
         "ebaylogin.com\nebayzzq.com\nmyebay.com\n3baylogin.com\n", "ebaylogin.com\n3baylogin.com\n", 0},
        {"--dictionary and --lookalikes", {"--domain", "--contains", "--dictionary=" + words.path, "--lookalikes=/dev/null",
                                           "-m", "ebay.com"},
         "ebaylogin.com\nebayzzq.com\nmyebay.com\n3baylogin.com\n", "ebaylogin.com\nebayzzq.com\n", 0},
        {"--dictionary without --contains", {"--domain", "--dictionary=" + words.path, "-m", "ebay.com"}, "", "", 2},
        {"an allowlist that cannot be read", {"--domain", "--contains", "--allow=/nonexistent/allow.txt", "-m", "ebay.com"},
         "ebay.example.net\n", "", 1},
        // As in a -f file, a byte order mark is not part of the first word.
        {"a dictionary with a byte order mark", {"--domain", "--contains", "--dictionary=" + dictionary.path, "-m",
                                                 "ebay.com"},
         "secureebay.com\nebaylogin.com\nebayshop.com\n", "secureebay.com\nebaylogin.com\n", 0},
        // A run of letters that is a word holds no brand, though an edit
        // puts the boundary next to it in: not "-american" of "x-americans".
        {"a word's run, a hyphen put in", {"--domain", "--contains", "--dictionary=" + runWords.path, "-m",
                                          "american.com"},
         "x-americans.com\namericans-shop.com\n", "", 0},
        {"--contains without --domain", {"--contains", "-m", "ebay"}, "ebay\n", "", 2},
        {"--edits=3", {"--domain", "--contains", "--edits=3", "-m", "ebay.com"}, "ebay\n", "", 2},
    });
}

// Matching on several threads writes what one thread writes, byte for
// byte, messages included: names over several batches, matches, blank
// lines, CR LF and names that are not text spread among them, and a last
// name without its line break.
TEST(Cli, MatchWritesTheSameOnAnyNumberOfThreads)
{
    std::mt19937 random(11);
    const std::string letters = "abcdef.-";
    // Draws from the one generator, so the order of the calls decides the data: adding a call
    // anywhere changes all the names after it. The dot and the hyphen among the letters make names
    // with several labels or odd hyphens.
    const auto text = [&](std::size_t length) {
        std::string t;
        for (std::size_t i = 0; i < length; ++i)
            t += letters[random() % letters.size()];
        return t;
    };
    TempFile words;
    std::vector<std::string> protectedWords;
    {
        // The inner block closes the file, and so flushes it, before any run reads it. The words
        // are kept in the vector too, since the names below are made from them.
        std::ofstream file(words.path);
        for (int i = 0; i < 200; ++i) {
            protectedWords.push_back(text(4 + random() % 6) + ".com");
            file << protectedWords.back() << '\n';
        }
    }
    std::string names;
    // The tests are tried in order, so a name takes the first form that fits its number. Six
    // names, at 77, 5077 and so on to 25077, start with a byte that is not UTF-8. Others are a
    // protected word itself with CR LF, a protected word without its first character, or random
    // text that mostly stands for no match.
    for (int i = 0; i < 30000; ++i) {
        if (i % 5000 == 77)
            names += "\xFF" + text(3) + "\n";
        else if (i % 3000 == 5)
            names += i % 2 ? "\n" : "\r\n";
        else if (i % 7 == 3)
            names += protectedWords[random() % protectedWords.size()] + "\r\n";
        else if (i % 4 == 0)
            names += protectedWords[random() % protectedWords.size()].substr(1) + "\n";
        else
            names += text(5 + random() % 8) + ".com\n";
    }
    // No line break follows, so a reader that hands out only complete lines would lose this name,
    // and the outputs would differ if just one of the two ways did so.
    names += protectedWords.front();
    for (const std::vector<std::string> &options :
         {std::vector<std::string>{}, {"--format=tsv"}, {"--format=jsonl", "--domain", "--confusables"}, {"--count"}}) {
        std::string shown;
        for (const auto &option : options)
            shown += option + " ";
        SCOPED_TRACE(shown);
        std::vector<std::string> one = options;
        one.insert(one.end(), {"-j", "1", "-f", words.path});
        const Result alone = RunCli(one, names);
        // Status 1 and a message are required of the run on one thread, because of the invalid
        // names. Without them, the comparison of messages below would hold for two empty texts and
        // prove nothing.
        EXPECT_EQ(alone.status, 1);
        EXPECT_NE(alone.err, "");
        for (const char *jobs : {"2", "7"}) {
            SCOPED_TRACE(std::string("-j ") + jobs);
            std::vector<std::string> many = options;
            many.insert(many.end(), {"--jobs", jobs, "-f", words.path});
            const Result result = RunCli(many, names);
            EXPECT_EQ(result.status, alone.status);
            // Compared as a condition, so that a failure does not print two long outputs. The
            // order has to agree as well as the content: threads that finish their batches early
            // must not write ahead of earlier ones.
            EXPECT_TRUE(result.out == alone.out);
            EXPECT_EQ(result.err, alone.err);
        }
    }
    ExpectRows({
        {"no jobs", {"-j", "0", "-m", "a"}, "", "", 2},
        {"not a number", {"--jobs=two", "-m", "a"}, "", "", 2},
    });
    // A reader that goes away still ends an endless feed.
    for (const char *jobs : {"1", "4"}) {
        SCOPED_TRACE(std::string("-j ") + jobs);
        // The shell takes the arguments after its script as $0 and $1, so neither the path nor the
        // number needs quoting inside the script. `yes` never ends on its own: it stops only when
        // the program closes its input, which the program does once `head` has left. If it did not
        // notice that, this run would not return.
        const Result result =
            RunProgram({"/bin/sh", "-c", "yes paypa | \"$0\" -j \"$1\" -m paypal | head -n 1", TYPONAUT_CLI, jobs});
        EXPECT_EQ(result.out, "paypa\n");
        EXPECT_EQ(result.err, "");
    }
}

TEST(Cli, MemoryExhaustionIsReportedAndACountNeedsNone)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#else
    // A line of 1 MiB, the longest taken, under a 47 MB address space
    // limit: the program itself takes some 43 MB (ICU's data, mapped, is
    // 31 MB of it), and the word would need
    // 16 MB to be listed (8 bytes a position; 4 to match it). It is read,
    // but does not fit, and what follows it is not the end of the input.
    // Should the word ever fit, its list of 5 * 10^11 entries meets the
    // limit on the output file's size instead of filling the disk.
    const std::string big(std::size_t(1) << 20, 'a');
    TempFile words;
    // The long line is the second of three, so the file can be opened and begun before the memory
    // runs out on it.
    std::ofstream(words.path) << "cat\n" << big << "\ndog\n";
    // A count needs only the line's length: 15 million characters, a
    // third of them spaces, in 25 MB, and no limit on a line's length.
    std::string longer;
    for (int i = 0; i < 5'000'000; ++i)
        longer += "a \xE2\x82\xAC";
    struct Case {
        const char *name;
        std::vector<std::string> args;
        std::string input, out;
        int status;
        std::string err;
    };
    const std::string outOfMemory = "typonaut-cli: out of memory\n";
    // What was written before the failure stays: "cat" is listed, or matched, in the first two
    // cases. When the long line is in the file of protected words the output is empty, since those
    // are read before the first name. The count of the very long line is 15,000,000 characters
    // with 5,000,000 spaces, and "a b" after it is still counted.
    const std::vector<Case> cases = {
        {"words", {}, "cat\n" + big + "\ndog\n", Lines(typonaut::BuildMisspellList("cat")), 1, outOfMemory},
        {"names", {"--match", "cat", "dog"}, "cat\n" + big + "\ndog\n", "cat\n", 1, outOfMemory},
        {"words of a file", {"--match-file", words.path}, "cat\ndog\n", "", 1, outOfMemory},
        {"a count", {"--count"}, "cat\n" + longer + "\na b\n",
         "188\n" + typonaut::MisspellListSizeText(15'000'000, 5'000'000) + "\n321\n", 0, ""},
        // The lists that --contains reads stop at a line too long, as names do.
        {"a dictionary without line breaks", {"--domain", "--contains", "--dictionary=/dev/zero", "-m", "ebay.com"},
         "ebay-login.com\n", "", 1,
         "typonaut-cli: cannot use the dictionary: /dev/zero: line 1: longer than 1048576 bytes\n"},
        // An empty dictionary takes no room under the limit.
        {"a table of lookalikes without line breaks",
         {"--domain", "--contains", "--lookalikes=/dev/zero", "--dictionary=/dev/null", "-m", "steamcommunity.com"},
         "steamcommunity-login.com\n",
         "", 1,
         "typonaut-cli: cannot use the table of lookalikes: /dev/zero: line 1: longer than 1048576 bytes\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The limits are set in a shell, which passes them on to the program only and leaves the
        // test process as it is. exec replaces the shell, so the status is the program's own. The
        // program's path is $0 and "$@" holds the options, unchanged even where one is empty or
        // has spaces.
        std::vector<std::string> args = {"/bin/sh", "-c", "ulimit -v 47000 && ulimit -f 20000 && exec \"$0\" \"$@\"",
                                         TYPONAUT_CLI};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result result = RunProgram(args, c.input);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
    }
#endif
}
