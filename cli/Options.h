#pragma once

// What the command line asks for, once it is parsed.

#include "Names.h"
#include "Records.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace typonaut::cli {

// What a run does: the first four write lists or names, the last two a
// text and nothing else.
enum class Mode { List, Unique, Count, Match, Help, Version };

struct Options {
    Mode mode = Mode::List;
    bool crlf = false;
    bool unique = false;
    bool count = false;
    bool bytes = false;
    std::optional<std::u32string> alphabet; // a..z when not given
    typonaut::CompareOptions compare;
    unsigned jobs = 0; // threads that match: the cores this process may use
    Format format = Format::Lines;
    // The words given and the --match-file files, in command-line order.
    struct Given {
        std::string_view text;
        bool file = false;
    };
    std::vector<Given> given;
};

} // namespace typonaut::cli
