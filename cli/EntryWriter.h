#pragma once

// What the list and match modes write: lines, entries and records.

#include "MisspellList.h"
#include "Output.h"
#include "Plan.h"
#include "Records.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace typonaut::cli {

// Lines, entries and labelled records on the output, in the chosen
// format and line end.
class EntryWriter
{
public:
    EntryWriter(const typonaut::Plan &plan, StdoutBuffer &out) : plan_(plan), out_(out) {}

    void putHeader()
    {
        if (plan_.header)
            putLine(plan_.format == Format::Csv ? CsvHeader(plan_.contains) : plan_.contains ? std::string(TsvHeader) + TsvPlacementHeader : std::string(TsvHeader));
    }

    void putLine(std::string_view line)
    {
        out_.put(line);
        out_.put(lineEnd());
    }

    // The word whose entries follow, escaped once for all their records.
    void beginWord(std::string_view word)
    {
        word_ = word;
        writtenWord_.clear();
        if (plan_.format == Format::Tsv)
            AppendWritten(writtenWord_, 2 * word.size(), [&](char *out) { return AppendTsvField(out, word); });
        else if (plan_.format == Format::Jsonl)
            AppendWritten(writtenWord_, 6 * word.size() + 2, [&](char *out) { return AppendJsonString(out, word); });
        else if (plan_.format == Format::Csv)
            AppendWritten(writtenWord_, 2 * word.size() + 2, [&](char *out) { return AppendCsvField(out, word); });
        // With --bytes an edit can cut a character of the word in two, which
        // JSON then writes byte by byte: only an ASCII word is as it is.
        wordAsIs_ = plan_.bytes && plan_.format == Format::Jsonl ? NoneOf(word, JsonSpecial) : AsIs(word);
    }

    // An entry of the word begun.
    void putEntry(const typonaut::Entry<char> &entry)
    {
        if (plan_.format != Format::Lines) {
            // An edit of a word with nothing to escape, with a letter with
            // nothing to escape, has nothing to escape either.
            if (wordAsIs_ && AsIs(entry.letter())) {
                const Record record{.word = word_, .origin = entry.origin(), .letter = entry.letter()};
                const Written written{writtenWord_, &entry};
                return putRecord(record, &written);
            }
            if (entryText_.size() < entry.maxSize())
                entryText_.resize(entry.maxSize());
            const std::string_view text(entryText_.data(),
                                        std::size_t(entry.copyTo(entryText_.data()) - entryText_.data()));
            putWordRecord({.entry = text, .origin = entry.origin(), .letter = entry.letter()});
            return;
        }
        putLineEntry(entry);
    }

    // An entry on a line of its own.
    [[gnu::always_inline]] void putLineEntry(const typonaut::Entry<char> &entry)
    {
        const std::string_view end = lineEnd();
        if (entry.isShort()) {
            // The slack of the fixed-size copies holds the line end too.
            if (char *at = out_.reserve(entry.maxSize() + typonaut::ShortUnits<char>)) {
                at = entry.copyShortTo(at);
                std::memcpy(at, end.data(), 2);
                out_.commit(at + end.size());
                return;
            }
        }
        if (char *at = out_.reserve(entry.maxSize() + end.size())) {
            at = entry.copyTo(at);
            out_.commit(std::copy(end.begin(), end.end(), at));
        } else {
            putLine(entry.str());
        }
    }

    void putRecord(const Record &record, const Written *written)
    {
        const std::string_view end = lineEnd();
        if (char *at = out_.reserve(RecordBound(plan_.format, record, written) + end.size())) {
            out_.commit(Put(AppendRecord(at, plan_.format, record, written), end));
            return;
        }
        record_.clear();
        AppendRecord(record_, plan_.format, record, written);
        putLine(record_);
    }
    // A record of the word begun, which `record` leaves out.
    void putWordRecord(Record record)
    {
        record.word = word_;
        const Written written{writtenWord_};
        putRecord(record, &written);
    }

    // Two bytes readable either way.
    std::string_view lineEnd() const { return plan_.lineEnd; }

private:
    // Written as it is in the format, byte by byte: in JSON printable ASCII
    // and UTF-8, which edits of whole characters keep UTF-8.
    bool AsIs(std::string_view text) const
    {
        // A letter is mostly one byte, and one of 0x80 or above alone is no
        // character.
        if (plan_.format == Format::Tsv)
            return text.size() == 1 ? !TsvSpecial(static_cast<unsigned char>(text[0])) : NoneOf(text, TsvSpecial);
        if (plan_.format == Format::Csv)
            return text.size() == 1 ? !CsvSpecial(static_cast<unsigned char>(text[0])) : NoneOf(text, CsvSpecial);
        return text.size() == 1 ? !JsonSpecial(static_cast<unsigned char>(text[0])) : JsonAsIs(text);
    }

    const typonaut::Plan &plan_;
    StdoutBuffer &out_;
    std::string_view word_;
    std::string writtenWord_;
    bool wordAsIs_ = false;
    std::vector<char> entryText_;
    std::string record_; // reused from one record to the next
};

} // namespace typonaut::cli
