/*
 * Runs the list and unique modes: ListEach feeds each word to a callback, which picks how the
 * ListWriter writes it. Plain lines outside domain comparison take the fast loops; records and
 * domain entries go through writeEntries.
 */
#include "ListWriter.h"
#include "Modes.h"

namespace typonaut::cli {

namespace {

// Each entry on a line of its own, as it is.
bool AsLines(const typonaut::Plan &plan)
{
    return plan.format == Format::Lines && !plan.compare.domain;
}

} // namespace

int ListWords(const Options &options, StdoutBuffer &out, const typonaut::Names &names)
{
    const bool lines = AsLines(options.plan);
    return ListEach(options, out, names, [&](ListWriter &list) {
        // Tried first, as it needs no positions. When it returns false it has written nothing, so
        // the full path can still write the whole list.
        if (lines && list.writeShort())
            return WordForm::Ok;
        const typonaut::PositionedWord<char> *word = list.lists().positioned();
        if (!word)
            return WordForm::NotUtf8;
        if (lines)
            list.writeAll(*word);
        else
            list.writeEntries(*word);
        return WordForm::Ok;
    });
}

int ListFirstOccurrences(const Options &options, StdoutBuffer &out, const typonaut::Names &names)
{
    const bool lines = AsLines(options.plan);
    return ListEach(options, out, names, [&](ListWriter &list) {
        const typonaut::PositionedWord<char> *word = list.lists().positioned();
        if (!word)
            return WordForm::NotUtf8;
        // writeFirsts filters the repeats itself; writeEntries leaves that to the plan.
        if (lines)
            list.writeFirsts(*word);
        else
            list.writeEntries(*word);
        return WordForm::Ok;
    });
}

} // namespace typonaut::cli
