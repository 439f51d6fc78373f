#pragma once

// The command line's options, once: getopt's set-up and the completion
// are made from this table, and a test holds the help text, the manual
// page and the README to it.

#include <getopt.h>

#include <span>
#include <string>
#include <vector>

namespace typonaut::cli {

// What ParseOptions switches on for an option without a letter; getopt
// gives the letter for the others.
enum OptionId : int { Crlf = 256, FormatOption, Idn, Domain, Confusables, Contains, Edits, Allow, IncludeProtected, NoHeader, LookalikesOption, DictionaryOption };

enum class Argument {
    None,
    Text,
    // A file's name, which completion offers from the file system.
    File,
};

struct OptionEntry {
    const char *name;
    char letter; // 0 for none
    Argument argument;
    // As the help text and the manual page name the argument ("SET").
    const char *argumentName;
    // The values, where they are a fixed set or have names of their own.
    std::vector<std::string> values;
    int id;
};

// In the order getopt lists an abbreviation's possibilities.
std::span<const OptionEntry> OptionTable();

// getopt_long's array, ended by its zero entry.
std::span<const option> LongOptions();
// getopt's letters, "a:" for one that takes an argument.
std::string ShortOptions();

} // namespace typonaut::cli
