#pragma once

// The command line read into Options, in one place: nothing runs here.

#include "Options.h"

#include <variant>

namespace typonaut::cli {

// The texts of --help and --version.
extern const char *const HelpText;
extern const char *const VersionText;

// The options of `argv`, or the exit status of a command line that asks
// for nothing to run, once its errors are reported.
std::variant<Options, int> ParseOptions(int argc, char *argv[]);

} // namespace typonaut::cli
