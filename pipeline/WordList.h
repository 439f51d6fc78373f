#pragma once

// A run's lists, a word at a time, as its plan has them: the word in its
// compared form; with `unique` only each first occurrence; for a domain
// its base edited, and only the entries that read back as domains under
// its suffix, with that suffix. Three faces: each entry pushed to a
// caller, pulled one at a time (WordList), or only counted.

#include "EntryCursor.h"
#include "FirstOccurrences.h"
#include "MisspellList.h"
#include "Names.h"
#include "Plan.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace typonaut {

class WordList;

class WordLists
{
public:
    // `names` compares, when the plan does; both must outlive the lists.
    WordLists(const Plan &plan, const Names *names);

    // Takes `word` as given: its compared form and, a domain, its base and
    // suffix. Ok, or why it has no list.
    Names::WordForm take(std::string_view word);
    // The word taken as given, the part of it that is edited, and its
    // suffix (empty but for a domain).
    std::string_view word() const { return word_; }
    std::string_view base() const { return parts_.base; }
    std::string_view suffix() const { return parts_.suffix; }
    // The base's positions; none when it is not UTF-8. They last until
    // the next word is taken.
    const PositionedWord<char> *positioned();

    const Plan &plan() const { return plan_; }
    const Letters<char> &letters() const { return plan_.alphabet.letters(); }

    // Each entry of the base's list that the plan keeps, to
    // `put(entry, text)`, which returns false to stop: `text` is a
    // domain's entry with its suffix, else empty (the entry spells
    // itself).
    template <typename Put>
    void forEachEntry(const PositionedWord<char> &word, Put &&put)
    {
        std::optional<FirstOccurrences<char>> firsts;
        if (plan_.unique)
            firsts.emplace(word, letters());
        StreamMisspellEntries(
            word,
            [&](const Entry<char> &entry) {
                if (firsts && !firsts->isFirst(entry.origin()))
                    return true;
                if (!plan_.compare.domain)
                    return put(entry, std::string_view());
                return !domainEntry(entry) || put(entry, std::string_view(text_));
            },
            letters());
    }

    // The entries of the base's list that the plan keeps, in decimal:
    // from the word alone when every entry counts.
    std::optional<std::string> count();

    // The base's list to pull an entry at a time; nothing when the base
    // is not UTF-8.
    std::unique_ptr<WordList> open();

private:
    // A domain's entry with its suffix, in `text_`, when that could be a
    // host name and a match would read it as it stands.
    bool domainEntry(const Entry<char> &entry);

    const Plan &plan_;
    const Names *names_; // when the plan compares
    std::string_view word_;
    DomainParts parts_;
    std::string compared_, text_;
    PositionedWord<char> oneUnitEach_; // the word of bytes or ASCII, reused
    std::optional<PositionedWord<char>> utf8_;
};

// One word's list, pulled an entry at a time.
class WordList
{
public:
    // Goes to the next entry; false after the last.
    bool next();
    // The entry gone to, until the next call: its text, or its size in
    // bytes and the text written at `out`, which has room for that many.
    std::string_view text();
    std::size_t size() const { return names_ ? text_.size() : entry_->size(); }
    char *copyTo(char *out) const;
    const Origin &origin() const { return entry_->origin(); }

    // Every entry is ASCII.
    bool ascii() const { return ascii_; }

private:
    friend class WordLists;
    WordList(PositionedWord<char> word, const Letters<char> &letters, const Names *names, std::string suffix,
             bool unique);

    const Names *names_; // for a domain
    std::string suffix_;
    EntryCursor<char> cursor_;
    std::optional<FirstOccurrences<char>> firsts_;
    bool ascii_;
    // Of the entry gone to: made only when asked for but for a domain,
    // whose entries are checked as text.
    std::optional<Entry<char>> entry_;
    std::string text_;
};

} // namespace typonaut
