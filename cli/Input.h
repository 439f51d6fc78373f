#pragma once

// The words that a run lists or protects: the arguments and the lines of
// the --match-file files, in command-line order, or without any the lines
// of standard input.

#include "Failures.h"
#include "Lines.h"
#include "Options.h"
#include "Output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace typonaut::cli {

// Reads standard input with `read` (a function of the descriptor that
// returns a LinesEnd) and reports how it stopped, if it stopped early.
template <typename Read>
void FromStandardInput(Failures &fail, Read &&read)
{
    fail(read(STDIN_FILENO), "line", "standard input");
}

// Hands each word of `given` to `take`, which returns its WordForm; each
// failure is reported where the word came from ("argument 2", "line 5",
// "FILE: line 5"). An empty argument is an error, a blank line is
// skipped, and so is a file's comment line where the plan skips them.
// Stops when the output fails or its reader went away.
template <typename Take>
void ForEachWord(const std::vector<Given> &given, const typonaut::Plan &plan, StdoutBuffer &out, Failures &fail,
                 Take &&take)
{
    // `where` makes the place only for a message.
    const auto taken = [&](std::string_view word, auto &&where) {
        if (const WordForm form = take(word); form == WordForm::WithoutWww)
            fail.note(where(), Quoted(word) + " " + typonaut::WordNote(form));
        else if (form != WordForm::Ok)
            fail(where(), Problem(form, word, plan));
        return out.ok();
    };
    if (given.empty()) {
        FromStandardInput(fail, [&](int fd) {
            return ForEachLine(
                fd,
                [&](std::string_view line, std::size_t number) {
                    return taken(line, [&] { return "line " + std::to_string(number); });
                },
                [&] { out.flush(); });
        });
        return;
    }
    std::size_t arguments = 0;
    for (auto one = given.begin(); one != given.end() && out.ok(); ++one) {
        if (!one->file) {
            const std::string where = "argument " + std::to_string(++arguments);
            if (one->text.empty())
                fail(where, "empty word: you must enter word");
            else
                taken(one->text, [&] { return where; });
            continue;
        }
        const std::string path(one->text);
        const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (file < 0) {
            const int error = errno;
            fail("cannot read " + Quoted(path), std::strerror(error));
            continue;
        }
        const LinesEnd end = ForEachLine(file, [&](std::string_view line, std::size_t number) {
            if (plan.skipsComments && typonaut::IsComment(line))
                return true;
            return taken(line, [&] { return path + ": line " + std::to_string(number); });
        });
        ::close(file);
        fail(end, path + ": line", Quoted(path));
    }
}

} // namespace typonaut::cli
