// The table of options against the prose that describes them: the help
// text and the manual page head an entry with each option the table has,
// as it takes it, and they and the README name none that it lacks. The
// completion is written from the table at build time.

#include "OptionTable.h"
#include "ParseOptions.h"

#include <gtest/gtest.h>

#include <getopt.h>

#include <algorithm>
#include <iterator>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

using typonaut::cli::Argument;
using typonaut::cli::HelpText;
using typonaut::cli::OptionSpec;
using typonaut::cli::OptionTable;
using typonaut::cli::Options;
using typonaut::cli::ParseOptions;

namespace {

// "-a, --alphabet=SET" or "--idn": an option as its entry is headed.
std::string Heading(const OptionSpec &spec)
{
    std::string heading = spec.letter != 0 ? std::string{'-', spec.letter, ',', ' '} : std::string();
    heading += std::string("--") + spec.name;
    if (spec.argument != Argument::None)
        heading += std::string("=") + spec.argumentName;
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
    for (const OptionSpec &spec : OptionTable())
        headings.push_back(Heading(spec));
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

// The help text's entries begin in its first columns; what wraps is
// indented further.
std::vector<std::string> HelpHeadings()
{
    static const std::regex entry("^  (-[A-Za-z], |    )(--[a-z][a-z-]*(=[A-Z]+)?)(  |$)");
    std::vector<std::string> headings;
    for (const std::string &line : Lines(HelpText)) {
        std::smatch match;
        if (std::regex_search(line, match, entry))
            headings.push_back((match[1].str()[0] == '-' ? match[1].str() : "") + match[2].str());
    }
    return Sorted(headings);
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
        const std::string join = std::find(std::begin(alternating), std::end(alternating), macro) != std::end(alternating) ? "" : " ";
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
        for (const std::string &argument : arguments)
            text += (text.empty() ? "" : join) + argument;
    }
    text = std::regex_replace(text, std::regex(R"(\\f[BIRP])"), "");
    return std::regex_replace(text, std::regex(R"(\\-)"), "-");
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
    for (const OptionSpec &spec : OptionTable()) {
        if (name == spec.name)
            return true;
        beginnings += std::string_view(spec.name).starts_with(name);
    }
    return beginnings == 1;
}

// Every long option that `text` names where a word begins, that the
// table lacks.
std::vector<std::string> Unknown(const std::string &text)
{
    static const std::regex option("(^|[^A-Za-z0-9-])--([a-z][a-z-]*)");
    std::vector<std::string> unknown;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it) {
        if (!Known((*it)[2]))
            unknown.push_back("--" + (*it)[2].str());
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
    for (const OptionSpec &spec : OptionTable()) {
        SCOPED_TRACE(spec.name);
        names.push_back(spec.name);
        ids.push_back(spec.id);
        EXPECT_EQ(spec.argument == Argument::None, spec.argumentName == nullptr);
        // getopt returns the letter for the short option, the id for the long.
        if (spec.letter != 0) {
            letters.push_back({spec.letter});
            EXPECT_EQ(spec.id, spec.letter);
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
    for (const OptionSpec &spec : OptionTable()) {
        for (const std::string &value : spec.values) {
            std::string option = std::string("--") + spec.name + "=" + value, program = "typonaut-cli", word = "cat";
            SCOPED_TRACE(option);
            char *argv[] = {program.data(), option.data(), word.data(), nullptr};
            optind = 0; // getopt starts afresh
            EXPECT_TRUE(std::holds_alternative<Options>(ParseOptions(3, argv)));
        }
    }
}

} // namespace
