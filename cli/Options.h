#pragma once

// What the command line asks for, once it is parsed: the plan of the run
// and the words it is given.

#include "Plan.h"

#include <string_view>
#include <vector>

namespace typonaut::cli {

// What a run does: the plan's task, or a text and nothing else.
enum class Mode { Run, Help, Version };

// The words given and the --match-file files, in command-line order.
struct Given {
    std::string_view text;
    bool file = false;
};

struct Options {
    Mode mode = Mode::Run;
    typonaut::Plan plan;
    std::vector<Given> given;
};

} // namespace typonaut::cli
