#include "WordList.h"

#include "Encodings.h"

#include <cstdint>

namespace typonaut {

std::unique_ptr<WordList> WordList::Open(std::string_view word, const Names *names, const Letters<char> &letters,
                                         bool unique, Names::WordForm &form)
{
    std::string compared;
    DomainParts parts{word, {}};
    form = Names::WordForm::Ok;
    if (names)
        form = names->wordForm(word, compared, parts);
    if (form != Names::WordForm::Ok)
        return nullptr;
    std::optional<PositionedWord<char>> positioned = Utf8Word(parts.base);
    if (!positioned) {
        form = Names::WordForm::NotUtf8;
        return nullptr;
    }
    const bool domain = names && names->options().domain;
    return std::unique_ptr<WordList>(
        new WordList(std::move(*positioned), letters, domain ? names : nullptr, std::string(parts.suffix), unique));
}

WordList::WordList(PositionedWord<char> word, const Letters<char> &letters, const Names *names, std::string suffix,
                   bool unique)
    : names_(names), suffix_(std::move(suffix)), cursor_(std::move(word), letters)
{
    // A word from UTF-8 has a byte a position exactly when it is ASCII.
    const std::u32string &put = letters.characters();
    ascii_ = cursor_.word().oneUnitEach() && IsAscii(suffix_)
             && std::all_of(put.begin(), put.end(), [](char32_t c) { return c < 0x80; });
    if (unique)
        firsts_.emplace(cursor_.word(), cursor_.letters());
}

bool WordList::next()
{
    started_ = true;
    for (;;) {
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
            if (!names_->entryReadsAsDomain(text_, suffix_))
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

std::string WordList::countText()
{
    if (!started_ && !names_) {
        // From the word: the list has of the order of n^2 entries.
        const PositionedWord<char> &word = cursor_.word();
        if (firsts_)
            return std::to_string(CountFirstOccurrences(word, cursor_.letters()).total());
        return MisspellListSizeText(word.size(), word.spaces(), cursor_.letters().size());
    }
    std::size_t count = 0;
    if (names_) {
        while (next())
            ++count;
        return std::to_string(count);
    }
    // Only the origins decide: no text is made.
    started_ = true;
    while (const std::optional<Entry<char>> entry = cursor_.next())
        count += !firsts_ || firsts_->isFirst(entry->origin()) ? 1 : 0;
    return std::to_string(count);
}

} // namespace typonaut
