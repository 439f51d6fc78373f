#pragma once

// How a run reports what went wrong: once, on standard error, after the
// output that came before it, and in its exit status: 0 if all went well,
// 1 for a word, input or output that failed, 2 for a bad command line.

#include "Lines.h"
#include "Names.h"
#include "Output.h"
#include "Plan.h"

#include <string>
#include <string_view>

namespace typonaut::cli {

using WordForm = typonaut::Names::WordForm;

// What is said of text that is not UTF-8: --bytes is pointed to only
// where it could go with the other options.
inline const char *NotUtf8(const typonaut::Plan &plan)
{
    return plan.bytesPossible ? "not valid UTF-8 (use --bytes to take bytes as they are)" : "not valid UTF-8";
}

// At most this many bytes of a text are quoted in a message.
constexpr std::size_t MaxQuoted = 256;

// A name quoted for a message, as coreutils does: in apostrophes, with a
// backslash before an apostrophe or backslash, control characters escaped.
// A text longer than MaxQuoted is cut before the character that would go
// over, and "..." follows the closing apostrophe.
std::string Quoted(std::string_view text);

// Why a word could not be listed or protected.
std::string Problem(WordForm form, std::string_view word, const typonaut::Plan &plan);

// A bad command line: `message`, when getopt has not said it already, and
// where to find help. Returns the status, 2.
int UsageError(const std::string &message = {});

// Failures that do not stop the run: each is reported after the output
// that came before it, and the run then ends with status 1.
class Failures
{
public:
    explicit Failures(StdoutBuffer &out) : out_(out) {}

    void operator()(const std::string &where, const std::string &what);
    // What the user may want to know, which is no failure.
    void note(const std::string &where, const std::string &what);
    // Why the reading of lines stopped early, if it did: `lines` is how
    // their numbers are given ("line", "FILE: line"), `input` how the
    // input is named when it cannot be read.
    void operator()(const LinesEnd &end, const std::string &lines, const std::string &input);
    int status() const { return status_; }

private:
    StdoutBuffer &out_;
    int status_ = 0;
};

// Ends a run whose output went through `out`: status 1 when writing failed.
int Finish(StdoutBuffer &out, int status);

} // namespace typonaut::cli
