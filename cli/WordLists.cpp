/*
 * Turns one word at a time into its misspellings and writes or counts them. take has to come
 * first, as it sets the base and suffix that the other methods work from. A short word can then go
 * straight to the output, while a longer or non-ASCII one gets its positions first and is streamed
 * entry by entry through a callback. The letters put in are chosen once, at construction, and
 * serve all the words.
 */
#include "WordLists.h"

#include "Encodings.h"

#include <optional>

namespace typonaut::cli {

namespace {

// Room in the output for SpellShortList, until a reader went away.
struct OutputRoom {
    StdoutBuffer &out;
    char *reserve(std::size_t size) { return out.ok() ? out.reserve(size) : nullptr; }
    void commit(char *end) { out.commit(end); }
};

// The alphabet given, in the words' encoding: one byte a character with
// --bytes.
typonaut::Letters<char> GivenLetters(const Options &options)
{
    // Left empty without an alphabet; the constructor then refers to AToZ() instead.
    if (!options.alphabet)
        return {};
    return options.bytes ? typonaut::ByteLetters(*options.alphabet) : typonaut::Utf8Letters(*options.alphabet);
}

} // namespace

// letters_ may refer to the member given_, so given_ has to be initialised before it. names_ stays
// null when the options compare nothing, which is what take tests.
WordLists::WordLists(const Options &options, StdoutBuffer &out, const typonaut::Names &names)
    : options_(options), out_(out), writer_(options, out), names_(options.compare.any() ? &names : nullptr), given_(GivenLetters(options)),
      letters_(options.alphabet ? given_ : typonaut::Letters<char>::AToZ())
{
    writer_.putHeader();
}

WordForm WordLists::take(std::string_view word)
{
    // Only a view is kept, so the caller's text has to last until the word's entries are written.
    word_ = word;
    parts_ = {word, {}};
    return names_ ? names_->wordForm(word, compared_, parts_) : WordForm::Ok;
}

// The result points into this object, and the next call replaces it.
const typonaut::PositionedWord<char> *WordLists::positioned()
{
    if (options_.bytes || typonaut::IsAscii(parts_.base)) {
        oneUnitEach_.assign(parts_.base);
        return &oneUnitEach_;
    }
    utf8_ = typonaut::Utf8Word(parts_.base);
    return utf8_ ? &*utf8_ : nullptr;
}

bool WordLists::writeShort()
{
    // On false nothing has been written, and the caller has to go by way of positioned().
    if (parts_.base.size() > typonaut::ShortUnits<char> || !(options_.bytes || typonaut::IsAscii(parts_.base)))
        return false;
    typonaut::SpellShortList(parts_.base, writer_.lineEnd(), OutputRoom{out_}, letters_);
    return true;
}

// The common case, in loops of its own with all inlined: an entry of a
// short word costs less than a call.
[[gnu::flatten]] void WordLists::writeAll(const typonaut::PositionedWord<char> &word)
{
    typonaut::StreamMisspellEntries(
        word,
        [&](const typonaut::Entry<char> &entry) {
            writer_.putLineEntry(entry);
            return out_.ok();
        },
        letters_);
}

// So is --unique: in each series' loop the rule for it folds away.
[[gnu::flatten]] void WordLists::writeFirsts(const typonaut::PositionedWord<char> &word)
{
    const typonaut::FirstOccurrences<char> firsts(word, letters_);
    typonaut::StreamMisspellEntries(
        word,
        [&](const typonaut::Entry<char> &entry) {
            // A skipped entry returns true: nothing was written, so the output cannot have failed
            // since the last one.
            if (!firsts.isFirst(entry.origin()))
                return true;
            writer_.putLineEntry(entry);
            return out_.ok();
        },
        letters_);
}

void WordLists::writeEntries(const typonaut::PositionedWord<char> &word,
                             const typonaut::FirstOccurrences<char> *firsts)
{
    writer_.beginWord(word_);
    typonaut::StreamMisspellEntries(
        word,
        [&](const typonaut::Entry<char> &entry) {
            // Tested first, so that a repeated entry is dropped before domainEntry spells it out.
            if (firsts && !firsts->isFirst(entry.origin()))
                return true;
            if (!options_.compare.domain) {
                writer_.putEntry(entry);
            } else if (!domainEntry(entry)) {
                // The call above also filled text_, which both branches below write; it has to run
                // before them.
                return true;
            } else if (options_.format == Format::Lines) {
                writer_.putLine(text_);
            } else {
                writer_.putWordRecord(
                    {.entry = text_, .origin = entry.origin(), .letter = entry.letter(), .suffix = parts_.suffix});
            }
            return out_.ok();
        },
        letters_);
}

std::size_t WordLists::countDomainEntries(const typonaut::PositionedWord<char> &word,
                                          const typonaut::FirstOccurrences<char> *firsts)
{
    std::size_t size = 0;
    typonaut::StreamMisspellEntries(
        word,
        [&](const typonaut::Entry<char> &entry) {
            // The same two tests as in writeEntries, and they have to stay the same for the count
            // to match what is written.
            if ((!firsts || firsts->isFirst(entry.origin())) && domainEntry(entry))
                ++size;
            return true;
        },
        letters_);
    return size;
}

bool WordLists::domainEntry(const typonaut::Entry<char> &entry)
{
    // One buffer serves all entries, so its text is good only until the next call.
    text_.clear();
    entry.appendTo(text_);
    return names_->entryReadsAsDomain(text_, parts_.suffix);
}

} // namespace typonaut::cli
