/*
 * Turns a taken word into its list of misspellings, which can be counted, pushed to a caller or
 * pulled. take() comes first: it sets the base and suffix that positioned(), count() and open()
 * then work from. Entries go through the same two filters whether pushed or pulled: first
 * occurrence by origin, then, for a domain, whether the text reads back as one.
 */
#include "WordList.h"

#include "Encodings.h"

#include <algorithm>

namespace typonaut {

WordLists::WordLists(const Plan &plan, const Names *names) : plan_(plan), names_(plan.compares ? names : nullptr)
{
}

// Keeps views, not copies, so the caller's characters must outlive the use of this word. Without
// names the whole word is the base and the suffix is empty.
Names::WordForm WordLists::take(std::string_view word)
{
    word_ = word;
    parts_ = {word, {}};
    return names_ ? names_->wordForm(word, compared_, parts_) : Names::WordForm::Ok;
}

const PositionedWord<char> *WordLists::positioned()
{
    if (plan_.bytes || IsAscii(parts_.base)) {
        oneUnitEach_.assign(parts_.base);
        return &oneUnitEach_;
    }
    utf8_ = Utf8Word(parts_.base);
    return utf8_ ? &*utf8_ : nullptr;
}

std::optional<std::string> WordLists::count()
{
    if (plan_.countsFromLength) {
        // The list has of the order of n^2 entries: never made.
        const std::string_view base = parts_.base;
        // In bytes "é" has length 2.
        const std::optional<std::size_t> n = plan_.bytes ? base.size() : Utf8Length(base);
        if (!n)
            return std::nullopt;
        const auto spaces = std::size_t(std::count(base.begin(), base.end(), ' '));
        return MisspellListSizeText(*n, spaces, plan_.alphabet.size());
    }
    const PositionedWord<char> *word = positioned();
    if (!word)
        return std::nullopt;
    // First occurrences are told from the word alone too.
    if (!plan_.compare.domain)
        return std::to_string(CountFirstOccurrences(*word, letters()).total());
    // Whether a domain's entry is kept depends on its text, so the list has to be walked.
    std::size_t size = 0;
    forEachEntry(*word, [&](const Entry<char> &, std::string_view) {
        ++size;
        return true;
    });
    return std::to_string(size);
}

std::unique_ptr<WordList> WordLists::open()
{
    const PositionedWord<char> *word = positioned();
    if (!word)
        return nullptr;
    // The word and suffix are handed over as the list's own, so a later take() does not change it;
    // `names_` stays borrowed.
    return std::unique_ptr<WordList>(new WordList(*word, letters(), plan_.compare.domain ? names_ : nullptr,
                                                  std::string(parts_.suffix), plan_.unique));
}

// Overwrites `text_` for each entry, so the view that forEachEntry passes on holds only during
// that call.
bool WordLists::domainEntry(const Entry<char> &entry)
{
    text_.clear();
    entry.appendTo(text_);
    return parts_.suffix.empty() ? names_->entryReadsAsLabels(text_) : names_->entryReadsAsDomain(text_, parts_.suffix);
}

WordList::WordList(PositionedWord<char> word, const Letters<char> &letters, const Names *names, std::string suffix,
                   bool unique)
    : names_(names), suffix_(std::move(suffix)), cursor_(std::move(word), letters)
{
    // A word from UTF-8 has a byte a position exactly when it is ASCII.
    const std::u32string &put = letters.characters();
    // One letter such as "é" in the alphabet makes this false even for the word "abc".
    ascii_ = cursor_.word().oneUnitEach() && IsAscii(suffix_)
             && std::all_of(put.begin(), put.end(), [](char32_t c) { return c < 0x80; });
    if (unique)
        firsts_.emplace(cursor_.word(), cursor_.letters());
}

bool WordList::next()
{
    for (;;) {
        // Stays empty after the last entry, so text(), size(), copyTo() and origin() may only
        // follow a next() that returned true.
        entry_.reset();
        if (std::optional<Entry<char>> entry = cursor_.next())
            entry_.emplace(*entry);
        else
            return false;
        if (firsts_ && !firsts_->isFirst(entry_->origin()))
            continue;
        text_.clear();
        if (names_) {
            // What a match would not read back as this domain is left out.
            entry_->appendTo(text_);
            if (suffix_.empty() ? !names_->entryReadsAsLabels(text_) : !names_->entryReadsAsDomain(text_, suffix_))
                continue;
        }
        return true;
    }
}

std::string_view WordList::text()
{
    if (!names_) {
        text_.clear();
        entry_->appendTo(text_);
    }
    return text_;
}

char *WordList::copyTo(char *out) const
{
    if (names_)
        return std::copy(text_.begin(), text_.end(), out);
    return entry_->copyTo(out);
}

} // namespace typonaut
