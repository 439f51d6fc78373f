/*
 * Holds the command line's options as one table and derives getopt's two forms from it, the long
 * options array and the string of short letters. Both follow the order of the table, so a new
 * option needs a row here and, if it has no letter, an OptionId.
 */
#include "OptionTable.h"

#include "Alphabet.h"

namespace typonaut::cli {

namespace {

std::vector<std::string> AlphabetNames()
{
    std::vector<std::string> names;
    for (const typonaut::NamedAlphabet &named : typonaut::NamedAlphabets())
        names.emplace_back(named.name);
    return names;
}

std::vector<OptionEntry> MakeTable()
{
    // An option with a letter has that letter as its id. The others have ids from 256 up, beyond
    // any letter, so one switch can tell them all apart.
    return {
        {"alphabet", 'a', Argument::Text, "SET", AlphabetNames(), 'a'},
        {"bytes", 'b', Argument::None, nullptr, {}, 'b'},
        {"count", 'c', Argument::None, nullptr, {}, 'c'},
        {"crlf", 0, Argument::None, nullptr, {}, Crlf},
        {"format", 0, Argument::Text, "FORMAT", {"lines", "tsv", "csv", "jsonl"}, FormatOption},
        {"no-header", 0, Argument::None, nullptr, {}, NoHeader},
        {"ignore-case", 'i', Argument::None, nullptr, {}, 'i'},
        {"idn", 0, Argument::None, nullptr, {}, Idn},
        {"domain", 0, Argument::None, nullptr, {}, Domain},
        {"confusables", 0, Argument::None, nullptr, {}, Confusables},
        {"contains", 0, Argument::None, nullptr, {}, Contains},
        {"edits", 0, Argument::Text, "N", {}, Edits},
        {"allow", 0, Argument::File, "FILE", {}, Allow},
        {"include-protected", 0, Argument::None, nullptr, {}, IncludeProtected},
        {"lookalikes", 0, Argument::File, "FILE", {}, LookalikesOption},
        {"dictionary", 0, Argument::File, "FILE", {}, DictionaryOption},
        {"jobs", 'j', Argument::Text, "N", {}, 'j'},
        {"match", 'm', Argument::None, nullptr, {}, 'm'},
        {"match-file", 'f', Argument::File, "FILE", {}, 'f'},
        {"unique", 'u', Argument::None, nullptr, {}, 'u'},
        {"help", 'h', Argument::None, nullptr, {}, 'h'},
        {"version", 'V', Argument::None, nullptr, {}, 'V'},
    };
}

std::vector<option> MakeLongOptions()
{
    std::vector<option> options;
    // The null flag makes getopt_long return the entry's id instead of storing it. The names are
    // shared with the table, not copied.
    for (const OptionEntry &entry : OptionTable())
        options.push_back({entry.name, entry.argument == Argument::None ? no_argument : required_argument, nullptr,
                           entry.id});
    options.push_back({nullptr, 0, nullptr, 0});
    return options;
}

} // namespace

std::span<const OptionEntry> OptionTable()
{
    // Made at the first call and kept until the program ends, so the spans handed out stay valid.
    // LongOptions does the same and calls this while making its own array, so either may be called
    // first.
    static const std::vector<OptionEntry> table = MakeTable();
    return table;
}

std::span<const option> LongOptions()
{
    static const std::vector<option> options = MakeLongOptions();
    return options;
}

std::string ShortOptions()
{
    std::string letters;
    for (const OptionEntry &entry : OptionTable()) {
        // Without this check a zero byte would end the string early for getopt. The table as it
        // stands gives "a:bcij:mf:uhV".
        if (entry.letter == 0)
            continue;
        letters += entry.letter;
        if (entry.argument != Argument::None)
            letters += ':';
    }
    return letters;
}

} // namespace typonaut::cli
