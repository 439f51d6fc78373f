// typonaut-cli: misspell lists on standard output, for words given as
// arguments or, without any, for each line of standard input.

#include "Failures.h"
#include "Modes.h"
#include "Names.h"
#include "Output.h"
#include "ParseOptions.h"

#include <csignal>
#include <cstdio>
#include <new>
#include <optional>
#include <stdexcept>
#include <variant>

namespace {

using namespace typonaut::cli;

// ParseOptions yields either options or an exit status, and a status ends the run before anything
// is put in `out`. The modes hand their own status to Finish along with the buffer they wrote to.
int Run(int argc, char *argv[])
{
    StdoutBuffer out;
    std::variant<Options, int> parsed = ParseOptions(argc, argv);
    if (const int *status = std::get_if<int>(&parsed))
        return *status;
    const Options &options = std::get<Options>(parsed);
    if (options.mode == Mode::Help || options.mode == Mode::Version) {
        out.put(options.mode == Mode::Help ? HelpText : VersionText);
        return Finish(out, 0);
    }
    // Optional, so that it can be built inside the try and still be there for the modes below.
    std::optional<typonaut::Names> names;
    try {
        names.emplace(options.plan.compare);
    } catch (const std::runtime_error &error) {
        std::fprintf(stderr, "typonaut-cli: %s\n", error.what());
        return 1;
    }
    switch (options.plan.task) {
    case typonaut::Task::Unique:
        return Finish(out, ListFirstOccurrences(options, out, *names));
    case typonaut::Task::Count:
        return Finish(out, CountEntries(options, out, *names));
    case typonaut::Task::Match:
        return Finish(out, MatchNames(options, out, *names));
    // Listing leaves the switch for the return at the end, so the function returns a value on each
    // path.
    case typonaut::Task::List:
        break;
    }
    return Finish(out, ListWords(options, out, *names));
}

} // namespace

// SIGPIPE has to be ignored before Run writes: a write to a closed pipe then fails with an error
// that the program can see, where the signal would kill it.
int main(int argc, char *argv[])
{
    // A reader that stops early (`| head`) ends the run quietly.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc &) {
        std::fputs("typonaut-cli: out of memory\n", stderr);
        return 1;
    }
}
