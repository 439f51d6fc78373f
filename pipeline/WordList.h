#pragma once

// One word's list as the command line lists it, an entry at a time: the
// word in its compared form; with `unique` only each first occurrence;
// for a domain its base edited, and only the entries that read back as
// domains under its suffix, with that suffix.

#include "EntryCursor.h"
#include "FirstOccurrences.h"
#include "Names.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace typonaut {

class WordList
{
public:
    // `names` when the word is listed in its compared form; it must
    // outlive the list. Anything but Ok in `form` when the word cannot
    // be listed, and then nothing.
    static std::unique_ptr<WordList> Open(std::string_view word, const Names *names, const Letters<char> &letters,
                                          bool unique, Names::WordForm &form);

    // Goes to the next entry; false after the last.
    bool next();
    // The entry gone to, until the next call: its text, or its size in
    // bytes and the text written at `out`, which has room for that many.
    std::string_view text();
    std::size_t size() const { return names_ ? text_.size() : entry_->size(); }
    char *copyTo(char *out) const;
    const Origin &origin() const { return entry_->origin(); }
    // The origin's letter as the entry holds it.
    std::string_view letter() const { return entry_->letter(); }

    // Entries in all, from here to the end: from the word alone when none
    // was gone to and none is left out for a domain.
    std::string countText();

    // Every entry is ASCII.
    bool ascii() const { return ascii_; }

private:
    WordList(PositionedWord<char> word, const Letters<char> &letters, const Names *names, std::string suffix,
             bool unique);

    const Names *names_;
    std::string suffix_; // empty but for a domain
    EntryCursor<char> cursor_;
    std::optional<FirstOccurrences<char>> firsts_;
    bool started_ = false;
    bool ascii_;
    // Of the entry gone to: made only when asked for but for a domain,
    // whose entries are checked as text.
    std::optional<Entry<char>> entry_;
    std::string text_;
};

} // namespace typonaut
