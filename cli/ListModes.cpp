#include "Modes.h"
#include "WordLists.h"

namespace typonaut::cli {

int ListWords(const Options &options, StdoutBuffer &out, const typonaut::Names &names)
{
    // Each entry on a line of its own, as it is.
    const bool lines = options.format == Format::Lines && !options.compare.domain;
    return ListEach(options, out, names, [&](WordLists &lists) {
        if (lines && lists.writeShort())
            return WordForm::Ok;
        const typonaut::PositionedWord<char> *word = lists.positioned();
        if (!word)
            return WordForm::NotUtf8;
        if (lines)
            lists.writeAll(*word);
        else
            lists.writeEntries(*word, nullptr);
        return WordForm::Ok;
    });
}

int ListFirstOccurrences(const Options &options, StdoutBuffer &out, const typonaut::Names &names)
{
    const bool lines = options.format == Format::Lines && !options.compare.domain;
    return ListEach(options, out, names, [&](WordLists &lists) {
        const typonaut::PositionedWord<char> *word = lists.positioned();
        if (!word)
            return WordForm::NotUtf8;
        if (lines) {
            lists.writeFirsts(*word);
        } else {
            const typonaut::FirstOccurrences<char> firsts(*word, lists.letters());
            lists.writeEntries(*word, &firsts);
        }
        return WordForm::Ok;
    });
}

} // namespace typonaut::cli
