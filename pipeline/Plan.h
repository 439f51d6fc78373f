#pragma once

// What a run does, decided once: the options as a caller gives them (the
// command line's once parsed, the Python module's keyword arguments) and
// the plan made of them, with every implication of one option for another
// resolved. The lists, the matching and the writers read only the plan.

#include "Alphabet.h"
#include "Names.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace typonaut {

// How entries and matches are written: the entry or name alone, or a
// labelled record.
enum class Format { Lines, Tsv, Jsonl, Csv };

// The options as given.
struct Request {
    bool match = false; // names are matched against protected words
    bool unique = false;
    bool count = false;
    bool bytes = false;
    bool crlf = false;
    std::optional<std::u32string> alphabet = {}; // a..z when not given
    CompareOptions compare = {};
    unsigned jobs = 0; // none given: the cores this process may use
    Format format = Format::Lines;
    // The brand anywhere in a name (--contains), within `edits` edits
    // (by the brand's length when not given), save the names of `allow`
    // and, unless includeProtected, the protected names themselves.
    bool contains = false;
    std::optional<int> edits = {};
    std::optional<std::string> allow = {}; // a file's name
    bool includeProtected = false;
    bool noHeader = false; // TSV and CSV without their header line
    // A table of lookalikes (a file's name) that names are read through
    // too, in place of the one the program holds.
    std::optional<std::string> lookalikes = {};
    // The words that may be joined to a short brand, in place of the
    // system's word list.
    std::optional<std::string> dictionary = {};
};

enum class Task { List, Unique, Count, Match };

struct Plan {
    Task task = Task::List;
    // --domain brings case folding and IDNA.
    CompareOptions compare = {};
    // Words are listed and matched in their compared form.
    bool compares = false;
    // --domain brings the letters of a host name and the dot.
    Alphabet alphabet;
    bool bytes = false;
    Format format = Format::Lines;
    // Lists keep only the first occurrence of each entry.
    bool unique = false;
    // Only the number of entries, names or records is written.
    bool count = false;
    // A count follows from a word's length alone: every entry counts.
    bool countsFromLength = false;
    std::string_view lineEnd = "\n"; // or "\r\n": two bytes readable either way
    bool header = false; // the TSV or CSV header, before all else
    unsigned jobs = 1;
    // Brands are looked for inside names too; edits, when given, for all
    // brands, else by their length (BrandFinder).
    bool contains = false;
    std::optional<unsigned> edits = {};
    std::optional<std::string> allow = {};
    bool includeProtected = false;
    // A line of a word file whose first non-blank is "#" is a comment
    // (IsComment): a brand list's, under --domain, where no domain has one.
    bool skipsComments = false;
    // Whether --bytes could go with these options, and so a message about
    // text that is not UTF-8 may point to it.
    bool bytesPossible = true;
    // Names are read through this table, or the one the program holds.
    std::optional<std::string> lookalikes = {};
    // With --contains, the word list of the words joined to short brands.
    std::string dictionary;
};

// Whether a line of a word file is a comment, when the plan skips them.
bool IsComment(std::string_view line);

// A line as words and names are taken: without one line break ("\n" or
// "\r\n") at its end, and without a CR there either, which a last line
// cut from its line break keeps.
std::string_view WithoutLineEnd(std::string_view line);

// The plan of `request`, or why its options cannot go together.
std::variant<Plan, std::string> ResolvePlan(Request request);

// The cores this process may run on, which taskset and containers limit.
unsigned UsableCores();

} // namespace typonaut
