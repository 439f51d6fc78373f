// The table of options against the prose that describes them: the help
// text and the manual page head an entry with each option the table has,
// as it takes it, and they and the README name none that it lacks. The
// completion is written from the table at build time.

#include "OptionTable.h"
#include "ParseOptions.h"

#include <gtest/gtest.h>

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

using typonaut::cli::Argument;
using typonaut::cli::HelpText;
using typonaut::cli::OptionEntry;
using typonaut::cli::OptionTable;
using typonaut::cli::Options;
using typonaut::cli::ParseOptions;

namespace {

// "-a, --alphabet=SET" or "--idn": an option as its entry is headed.
std::string Heading(const OptionEntry &entry)
{
    std::string heading = entry.letter != 0 ? std::string{'-', entry.letter, ',', ' '} : std::string();
    heading += std::string("--") + entry.name;
    if (entry.argument != Argument::None)
        heading += std::string("=") + entry.argumentName;
    return heading;
}

std::vector<std::string> Sorted(std::vector<std::string> strings)
{
    std::sort(strings.begin(), strings.end());
    return strings;
}

std::vector<std::string> TableHeadings()
{
    std::vector<std::string> headings;
    for (const OptionEntry &entry : OptionTable())
        headings.push_back(Heading(entry));
    return Sorted(headings);
}

std::string ReadFile(const std::string &path)
{
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The help text's entries begin in its first columns, a heading ended by
// two spaces; what wraps is indented further.
std::vector<std::string> HelpHeadings()
{
    std::vector<std::string> headings;
    for (const std::string &line : Lines(HelpText)) {
        std::string letter; // "-a, "
        if (line.size() > 6 && line.starts_with("  -") && std::isalpha(static_cast<unsigned char>(line[3]))
            && line.compare(4, 2, ", ") == 0)
            letter = line.substr(2, 4);
        else if (!line.starts_with("      --"))
            continue;
        headings.push_back(letter + line.substr(6, line.find("  ", 6) - 6));
    }
    return Sorted(headings);
}

std::string Replaced(std::string_view text, std::string_view what, std::string_view with)
{
    std::string replaced;
    for (std::size_t at = 0;;) {
        const std::size_t found = text.find(what, at);
        replaced += text.substr(at, found - at);
        if (found == std::string_view::npos)
            return replaced;
        replaced += with;
        at = found + what.size();
    }
}

// A line of the manual page as it reads: a macro's arguments joined as
// the macro sets them (.B and .I with spaces, .BR and the other
// alternating fonts without), no font changes, "\-" a hyphen.
std::string Plain(const std::string &line)
{
    std::string text = line;
    if (line.starts_with('.')) {
        const std::size_t end = std::min(line.find(' '), line.size());
        const std::string macro = line.substr(0, end);
        static const std::string alternating[] = {".BI", ".BR", ".IB", ".IR", ".RB", ".RI"};
        const bool alternates = std::find(std::begin(alternating), std::end(alternating), macro) != std::end(alternating);
        std::vector<std::string> arguments;
        bool quoted = false, fresh = true;
        for (std::size_t i = end; i < line.size(); ++i) {
            const char c = line[i];
            if (c == '"') {
                quoted = !quoted;
                if (fresh)
                    arguments.emplace_back();
                fresh = false;
            } else if (c == ' ' && !quoted) {
                fresh = true;
            } else {
                if (fresh)
                    arguments.emplace_back();
                fresh = false;
                arguments.back() += c;
            }
        }
        text.clear();
        for (std::size_t i = 0; i < arguments.size(); ++i)
            text += (i == 0 || alternates ? "" : " ") + arguments[i];
    }
    for (const char *font : {"\\fB", "\\fI", "\\fR", "\\fP"})
        text = Replaced(text, font, "");
    return Replaced(text, "\\-", "-");
}

std::string ManualPage()
{
    return ReadFile(TYPONAUT_SOURCE_DIR "/man/typonaut-cli.1");
}

// The headings of the entries (.TP) of the OPTIONS section.
std::vector<std::string> ManualHeadings()
{
    std::vector<std::string> headings;
    bool options = false, heading = false;
    for (const std::string &line : Lines(ManualPage())) {
        if (line.starts_with(".SH "))
            options = line == ".SH OPTIONS";
        else if (options && heading)
            headings.push_back(Plain(line));
        heading = options && line == ".TP";
    }
    return Sorted(headings);
}

// Whether getopt takes `name` for an option of the table: its name or a
// beginning that only it has.
bool Known(const std::string &name)
{
    int beginnings = 0;
    for (const OptionEntry &entry : OptionTable()) {
        if (name == entry.name)
            return true;
        beginnings += std::string_view(entry.name).starts_with(name);
    }
    return beginnings == 1;
}

// Every long option that `text` names where a word begins, that the
// table lacks.
std::vector<std::string> Unknown(const std::string &text)
{
    const auto inWord = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; };
    std::vector<std::string> unknown;
    for (std::size_t at = 0; (at = text.find("--", at)) != std::string::npos; at += 2) {
        if (at > 0 && inWord(text[at - 1]))
            continue;
        std::size_t end = at + 2;
        if (end == text.size() || text[end] < 'a' || text[end] > 'z')
            continue;
        while (end < text.size() && ((text[end] >= 'a' && text[end] <= 'z') || text[end] == '-'))
            ++end;
        const std::string name = text.substr(at + 2, end - at - 2);
        if (!Known(name))
            unknown.push_back("--" + name);
    }
    return unknown;
}

TEST(OptionTable, TheHelpTextHeadsAnEntryWithEachOptionAndNoOther)
{
    EXPECT_EQ(HelpHeadings(), TableHeadings());
    EXPECT_EQ(Unknown(HelpText), std::vector<std::string>());
}

TEST(OptionTable, TheManualPageHeadsAnEntryWithEachOptionAndNoOther)
{
    EXPECT_EQ(ManualHeadings(), TableHeadings());
    std::string page;
    for (const std::string &line : Lines(ManualPage()))
        page += Plain(line) + '\n';
    EXPECT_EQ(Unknown(page), std::vector<std::string>());
}

// The README's section on the command line, down to the next of its rank.
TEST(OptionTable, TheReadmeNamesNoOptionTheTableLacks)
{
    const std::string readme = ReadFile(TYPONAUT_SOURCE_DIR "/README.md");
    const std::size_t begin = readme.find("\n## typonaut-cli\n");
    ASSERT_NE(begin, std::string::npos);
    const std::string section = readme.substr(begin, readme.find("\n## ", begin + 1) - begin);
    EXPECT_NE(section.find("--match-file"), std::string::npos);
    EXPECT_EQ(Unknown(section), std::vector<std::string>());
}

TEST(OptionTable, NamesLettersAndIdsAreEachOnes)
{
    std::vector<std::string> names, letters;
    std::vector<int> ids;
    for (const OptionEntry &entry : OptionTable()) {
        SCOPED_TRACE(entry.name);
        names.push_back(entry.name);
        ids.push_back(entry.id);
        EXPECT_EQ(entry.argument == Argument::None, entry.argumentName == nullptr);
        // getopt returns the letter for the short option, the id for the long.
        if (entry.letter != 0) {
            letters.push_back({entry.letter});
            EXPECT_EQ(entry.id, entry.letter);
        }
    }
    for (auto *strings : {&names, &letters}) {
        std::sort(strings->begin(), strings->end());
        EXPECT_EQ(std::adjacent_find(strings->begin(), strings->end()), strings->end());
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

// What completion offers for a value, the program takes.
TEST(OptionTable, EachValueOfferedIsTaken)
{
    for (const OptionEntry &entry : OptionTable()) {
        for (const std::string &value : entry.values) {
            std::string option = std::string("--") + entry.name + "=" + value, program = "typonaut-cli", word = "cat";
            SCOPED_TRACE(option);
            char *argv[] = {program.data(), option.data(), word.data(), nullptr};
            optind = 0; // getopt starts afresh
            EXPECT_TRUE(std::holds_alternative<Options>(ParseOptions(3, argv)));
        }
    }
}

} // namespace
