// Writes the bash completion from its template and the table of options,
// so that it offers what the program takes.
//   typonaut-cli-completion TEMPLATE OUTPUT

#include "OptionTable.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

namespace {

using typonaut::cli::Argument;
using typonaut::cli::OptionEntry;
using typonaut::cli::OptionTable;

// Words go into the script between apostrophes and as case patterns.
bool Plain(std::string_view word)
{
    // With only ASCII letters, digits and hyphens let through, no word can end the apostrophes,
    // act as a wildcard in a pattern or contain the '@' of a placeholder.
    for (char c : word) {
        if (!(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z') && !(c >= '0' && c <= '9') && c != '-')
            return false;
    }
    return !word.empty();
}

// For a letter 'x' and the name "example" this is "-x | --example"; a letter of 0 means there is
// none and leaves "--example".
std::string Pattern(const OptionEntry &entry)
{
    std::string pattern = entry.letter != 0 ? std::string{'-', entry.letter, ' ', '|', ' '} : std::string();
    return pattern + "--" + entry.name;
}

// Makes a case arm for each option that takes an argument. A file argument is left to _filedir,
// and listed values go to compgen, which keeps those that begin with $cur. An argument with
// neither gets an arm that just returns.
std::string Values()
{
    std::string arms;
    for (const OptionEntry &entry : OptionTable()) {
        if (entry.argument == Argument::None)
            continue;
        arms += "        " + Pattern(entry) + ")\n";
        if (entry.argument == Argument::File) {
            arms += "            _filedir\n";
        } else if (!entry.values.empty()) {
            std::string words;
            for (const std::string &value : entry.values)
                words += (words.empty() ? "" : " ") + value;
            arms += "            COMPREPLY=($(compgen -W '" + words + "' -- \"$cur\"))\n";
        }
        arms += "            return\n            ;;\n";
    }
    arms.pop_back();
    return arms;
}

// A long name that takes an argument ends in "=", so the value can follow directly.
std::string Options()
{
    std::string words;
    for (const OptionEntry &entry : OptionTable())
        words += std::string(words.empty() ? "" : " ") + "--" + entry.name + (entry.argument == Argument::None ? "" : "=");
    // The letters come after all the long names, so each can start with a space.
    for (const OptionEntry &entry : OptionTable()) {
        if (entry.letter != 0)
            words += std::string{' ', '-', entry.letter};
    }
    return words;
}

// Replaces the first occurrence only; false tells main that the template lacks the placeholder.
bool Replace(std::string &text, std::string_view placeholder, const std::string &with)
{
    const std::size_t at = text.find(placeholder);
    if (at == std::string::npos)
        return false;
    text.replace(at, placeholder.size(), with);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::cerr << "usage: typonaut-cli-completion TEMPLATE OUTPUT\n";
        return 2;
    }
    // Checked before any file is opened, because Values and Options paste these words into the
    // script without escaping them.
    for (const OptionEntry &entry : OptionTable()) {
        bool plain = Plain(entry.name);
        for (const std::string &value : entry.values)
            plain = plain && Plain(value);
        if (!plain) {
            std::cerr << "typonaut-cli-completion: --" << entry.name << " has a name or value that is not plain\n";
            return 1;
        }
    }
    std::ifstream in(argv[1]);
    std::ostringstream text;
    text << in.rdbuf();
    std::string script = text.str();
    // `in` is tested after the read, which also catches a file that could not be opened. The text
    // put in for @VALUES@ holds no '@', so it cannot be taken for the second placeholder.
    if (!in || !Replace(script, "@VALUES@", Values()) || !Replace(script, "@OPTIONS@", Options())) {
        std::cerr << "typonaut-cli-completion: " << argv[1] << " is no template of the completion\n";
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out << script;
    // Closing flushes what is still buffered, so a write that fails only then shows in the test
    // below.
    out.close();
    if (!out) {
        std::cerr << "typonaut-cli-completion: cannot write " << argv[2] << '\n';
        return 1;
    }
    return 0;
}
