#pragma once

// What the list, unique and count modes share: a word as given made into
// the word whose list is made, and its entries written or counted.

#include "EntryWriter.h"
#include "Failures.h"
#include "Input.h"
#include "FirstOccurrences.h"
#include "MisspellList.h"
#include "Names.h"
#include "Options.h"
#include "Output.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace typonaut::cli {

class WordLists
{
public:
    // Words are listed in the form that `names` compares, when options
    // compare them. Writes the header that the format begins with.
    WordLists(const Options &options, StdoutBuffer &out, const typonaut::Names &names);

    // Takes `word` as given: its compared form and, a domain, its base and
    // suffix. Ok, or why it has no list.
    WordForm take(std::string_view word);
    // The part of the word taken that is edited.
    std::string_view base() const { return parts_.base; }
    // The base's positions; none when it is not UTF-8.
    const typonaut::PositionedWord<char> *positioned();

    // The base's list when it is short and one unit a position: no
    // positions to find, and nothing to allocate.
    bool writeShort();
    // The list on lines of its own, as it is.
    void writeAll(const typonaut::PositionedWord<char> &word);
    // The first occurrences of the list, on lines of their own.
    void writeFirsts(const typonaut::PositionedWord<char> &word);
    // The entries that `firsts` keeps (all without it) as records, or a
    // domain's entries.
    void writeEntries(const typonaut::PositionedWord<char> &word, const typonaut::FirstOccurrences<char> *firsts);
    // The entries that writeEntries would write for a domain.
    std::size_t countDomainEntries(const typonaut::PositionedWord<char> &word,
                                   const typonaut::FirstOccurrences<char> *firsts);

    const typonaut::Letters<char> &letters() const { return letters_; }
    EntryWriter &writer() { return writer_; }

private:
    // The entry of a domain's base with the domain's suffix, in `text_`,
    // when that could be a host name and a match would read it as it is.
    bool domainEntry(const typonaut::Entry<char> &entry);

    const Options &options_;
    StdoutBuffer &out_;
    EntryWriter writer_;
    const typonaut::Names *names_;
    const typonaut::Letters<char> given_;
    const typonaut::Letters<char> &letters_;
    std::string_view word_; // as given
    typonaut::DomainParts parts_;
    std::string compared_, text_;
    typonaut::PositionedWord<char> oneUnitEach_; // the word of bytes or ASCII, reused
    std::optional<typonaut::PositionedWord<char>> utf8_;
};

// Each word given, taken by a WordLists and handed to `list`, which
// returns its WordForm; a run's status.
template <typename List>
int ListEach(const Options &options, StdoutBuffer &out, const typonaut::Names &names, List &&list)
{
    Failures fail(out);
    WordLists lists(options, out, names);
    ForEachWord(options.given, out, fail, [&](std::string_view word) {
        const WordForm form = lists.take(word);
        return form == WordForm::Ok ? list(lists) : form;
    });
    return fail.status();
}

} // namespace typonaut::cli
