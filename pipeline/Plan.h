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
enum class Format { Lines, Tsv, Jsonl };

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
    // A table of lookalikes (a file's name): names are read through it too.
    std::optional<std::string> lookalikes = {};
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
    bool header = false; // the TSV header, before all else
    unsigned jobs = 1;
    // Brands are looked for inside names too; edits, when given, for all
    // brands, else by their length (BrandFinder).
    bool contains = false;
    std::optional<unsigned> edits = {};
    std::optional<std::string> allow = {};
    bool includeProtected = false;
    std::optional<std::string> lookalikes = {};
};

// The plan of `request`, or why its options cannot go together.
std::variant<Plan, std::string> ResolvePlan(Request request);

// The cores this process may run on, which taskset and containers limit.
unsigned UsableCores();

} // namespace typonaut
