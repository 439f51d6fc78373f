#pragma once

// The list, unique and count modes' output: each word's list, as the
// library makes it, written or counted, with the fast paths of the
// common cases.

#include "EntryWriter.h"
#include "Failures.h"
#include "Input.h"
#include "Names.h"
#include "Options.h"
#include "Output.h"
#include "WordList.h"

#include <string_view>

namespace typonaut::cli {

class ListWriter
{
public:
    // Writes the header that the format begins with.
    ListWriter(const typonaut::Plan &plan, StdoutBuffer &out, const typonaut::Names &names);

    typonaut::WordLists &lists() { return lists_; }
    EntryWriter &writer() { return writer_; }

    // The base's list when it is short and one unit a position: no
    // positions to find, and nothing to allocate.
    bool writeShort();
    // The list on lines of its own, as it is.
    void writeAll(const typonaut::PositionedWord<char> &word);
    // The first occurrences of the list, on lines of their own.
    void writeFirsts(const typonaut::PositionedWord<char> &word);
    // The entries that the plan keeps, as records, or a domain's entries.
    void writeEntries(const typonaut::PositionedWord<char> &word);

private:
    const typonaut::Plan &plan_;
    StdoutBuffer &out_;
    EntryWriter writer_;
    typonaut::WordLists lists_;
};

// Each word given, taken by a ListWriter's lists and handed to `list`,
// which returns its WordForm; a run's status.
template <typename List>
int ListEach(const Options &options, StdoutBuffer &out, const typonaut::Names &names, List &&list)
{
    Failures fail(out);
    ListWriter writer(options.plan, out, names);
    ForEachWord(options.given, options.plan, out, fail, [&](std::string_view word) {
        const WordForm form = writer.lists().take(word);
        if (!typonaut::Taken(form))
            return form;
        const WordForm listed = list(writer);
        return listed == WordForm::Ok ? form : listed;
    });
    return fail.status();
}

} // namespace typonaut::cli
