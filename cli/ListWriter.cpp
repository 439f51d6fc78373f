#include "ListWriter.h"

#include "Encodings.h"
#include "SpellShortList.h"

namespace typonaut::cli {

namespace {

// Room in the output for SpellShortList, until a reader went away.
struct OutputRoom {
    StdoutBuffer &out;
    char *reserve(std::size_t size) { return out.ok() ? out.reserve(size) : nullptr; }
    void commit(char *end) { out.commit(end); }
};

} // namespace

ListWriter::ListWriter(const typonaut::Plan &plan, StdoutBuffer &out, const typonaut::Names &names)
    : plan_(plan), out_(out), writer_(plan, out), lists_(plan, &names)
{
    writer_.putHeader();
}

bool ListWriter::writeShort()
{
    const std::string_view base = lists_.base();
    if (base.size() > typonaut::ShortUnits<char> || !(plan_.bytes || typonaut::IsAscii(base)))
        return false;
    typonaut::SpellShortList(base, writer_.lineEnd(), OutputRoom{out_}, lists_.letters());
    return true;
}

// The common case, in loops of its own with all inlined: an entry of a
// short word costs less than a call.
[[gnu::flatten]] void ListWriter::writeAll(const typonaut::PositionedWord<char> &word)
{
    typonaut::StreamMisspellEntries(
        word,
        [&](const typonaut::Entry<char> &entry) {
            writer_.putLineEntry(entry);
            return out_.ok();
        },
        lists_.letters());
}

// So is --unique: in each series' loop the rule for it folds away.
[[gnu::flatten]] void ListWriter::writeFirsts(const typonaut::PositionedWord<char> &word)
{
    const typonaut::FirstOccurrences<char> firsts(word, lists_.letters());
    typonaut::StreamMisspellEntries(
        word,
        [&](const typonaut::Entry<char> &entry) {
            if (!firsts.isFirst(entry.origin()))
                return true;
            writer_.putLineEntry(entry);
            return out_.ok();
        },
        lists_.letters());
}

void ListWriter::writeEntries(const typonaut::PositionedWord<char> &word)
{
    writer_.beginWord(lists_.word());
    lists_.forEachEntry(word, [&](const typonaut::Entry<char> &entry, std::string_view domainEntry) {
        if (!plan_.compare.domain)
            writer_.putEntry(entry);
        else if (plan_.format == Format::Lines)
            writer_.putLine(domainEntry);
        else
            writer_.putWordRecord({.entry = domainEntry,
                                   .origin = entry.origin(),
                                   .letter = entry.letter(),
                                   .suffix = lists_.suffix()});
        return out_.ok();
    });
}

} // namespace typonaut::cli
