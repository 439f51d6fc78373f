#pragma once

// Labelled records: an entry with the word it comes from and how it is
// made, as a TSV row or a JSON object, and the escapes that keep either
// readable whatever bytes the word holds.

#include "MisspellList.h"
#include "NameMatcher.h"
#include "Plan.h"

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace typonaut::cli {

using typonaut::Format;

// Fields are only ever appended: scripts read them by position.
constexpr const char *TsvHeader = "word\tentry\tround\tseries\tp\tq\tletter\tname\tsuffix";
// What --contains appends.
constexpr const char *TsvPlacementHeader = "\tat\thow\tedits\tseries2\tp2\tq2\tletter2\treadings\tscore";
// The same names, for CSV; with the fields that --contains appends.
std::string CsvHeader(bool placement = false);

// Whether `text` holds none of the bytes that `special` picks: a loop
// without an early exit, which the compiler turns into vector compares.
template <typename Special>
bool NoneOf(std::string_view text, Special special)
{
    unsigned char any = 0;
    for (char c : text)
        any |= special(static_cast<unsigned char>(c));
    return any == 0;
}

// The functions below write at `out`, which has room enough (see
// RecordBound), and return the end: a pointer held in a register, where
// one in memory would be read again after each byte stored.
[[gnu::always_inline]] inline char *Put(char *out, std::string_view text)
{
    // Most fields are a few bytes: two overlapping moves of a fixed size
    // cost less than a call to memcpy.
    const std::size_t n = text.size();
    const char *from = text.data();
    if (n >= 8 && n <= 16) {
        std::memcpy(out, from, 8);
        std::memcpy(out + n - 8, from + n - 8, 8);
    } else if (n >= 4 && n < 8) {
        std::memcpy(out, from, 4);
        std::memcpy(out + n - 4, from + n - 4, 4);
    } else if (n < 4) {
        for (std::size_t i = 0; i < n; ++i)
            out[i] = from[i];
    } else {
        std::memcpy(out, from, n);
    }
    return out + n;
}

inline bool TsvSpecial(unsigned char byte)
{
    return (byte == '\t') | (byte == '\n') | (byte == '\r') | (byte == '\\');
}

// What makes a CSV field quoted (RFC 4180).
inline bool CsvSpecial(unsigned char byte)
{
    return (byte == ',') | (byte == '"') | (byte == '\n') | (byte == '\r');
}

// A byte that JSON may not hold as it is: control bytes, the quote and the
// backslash, and any byte of 0x80 or above until it is seen to be part of
// a UTF-8 character.
inline bool JsonSpecial(unsigned char byte)
{
    return (byte < 0x20) | (byte == '"') | (byte == '\\') | (byte >= 0x80);
}

// A field of a TSV row: tabs, line breaks and backslashes escaped, at most
// 2 bytes a byte.
char *AppendTsvField(char *out, std::string_view text);

// A field of a CSV row (RFC 4180): in quotes, each quote doubled, when it
// holds a comma, a quote or a line break; at most 2 bytes a byte and the
// quotes.
char *AppendCsvField(char *out, std::string_view text);

// A JSON string (RFC 8259), always valid UTF-8, at most 6 bytes a byte and
// the quotes: a byte that is not part of a UTF-8 character, which only
// --bytes lets in, is written as the escape of its value.
char *AppendJsonString(char *out, std::string_view text);

// Whether AppendJsonString writes `text` as it is between the quotes:
// UTF-8 without control bytes, quotes or backslashes.
bool JsonAsIs(std::string_view text);

// Room for one of the above in a string, then its size cut to what it
// wrote.
template <typename Write>
void AppendWritten(std::string &text, std::size_t bound, Write write)
{
    const std::size_t at = text.size();
    text.resize(at + bound);
    text.resize(std::size_t(write(text.data() + at) - text.data()));
}

// With --contains, where the word stands in the name and how.
struct Placement {
    std::string_view how;   // "whole", "labels" or "part"
    unsigned edits = 0;
    // A brand inside the name: where (code points of the name's base,
    // from 1, inclusive), the second edit, the readings and the score.
    bool contained = false;
    std::size_t first = 0, last = 0;
    std::optional<typonaut::Origin> second = {};
    std::string_view letter2 = {}, readings = {};
    unsigned score = 0;
};

// One labelled record: the word, the entry and where the entry comes from.
struct Record {
    std::string_view word = {}, entry = {};
    // Not an edit: a name equal to the word under another suffix, or one
    // that reads as the word.
    std::optional<typonaut::Reason> other = {};
    typonaut::Origin origin = {};
    std::string_view letter = {}; // the origin's letter as the entry holds it
    std::optional<std::string_view> name = {}, suffix = {};
    std::optional<Placement> placement = {};
};

// What a caller with all the records of one word's list knows already.
struct Written {
    std::string_view word; // as the format writes it, escaped once
    // The entry when none of its bytes needs an escape, to be spelled in
    // place of the record's.
    const typonaut::Entry<char> *entryAsIs = nullptr;
};

// The most bytes that AppendRecord can write for `record`: an escape
// takes at most 2 bytes a byte in TSV and 6 in JSON ("\u00XX"), and the
// rest (names, punctuation, numbers, round and series) less than 256.
inline std::size_t RecordBound(Format format, const Record &record, const Written *written)
{
    const std::size_t escaped = record.entry.size() + record.letter.size() + record.name.value_or("").size() +
                                record.suffix.value_or("").size() + (written ? 0 : record.word.size()) +
                                (record.placement ? record.placement->letter2.size() + record.placement->readings.size() : 0);
    const std::size_t asIs =
        written ? written->word.size() + (written->entryAsIs ? written->entryAsIs->maxSize() : 0) : 0;
    return (record.placement ? 512 : 256) + (format == Format::Tsv || format == Format::Csv ? 2 : 6) * escaped + asIs;
}

// `record` in `format` (Tsv, Csv or Jsonl), without a line end.
char *AppendRecord(char *out, Format format, const Record &record, const Written *written = nullptr);
void AppendRecord(std::string &text, Format format, const Record &record, const Written *written = nullptr);

} // namespace typonaut::cli
