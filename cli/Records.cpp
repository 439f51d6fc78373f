#include "Records.h"

#include "Encodings.h"
#include "Labels.h"

#include <algorithm>
#include <charconv>

namespace typonaut::cli {

// What needs no escape is copied whole: a byte at a time, a 300-character
// word's list spent most of its time here.
char *AppendTsvField(char *out, std::string_view text)
{
    if (NoneOf(text, TsvSpecial))
        return Put(out, text);
    for (std::size_t at; (at = std::size_t(std::find_if(text.begin(), text.end(), TsvSpecial) - text.begin())) <
                         text.size();
         text.remove_prefix(at + 1)) {
        out = Put(out, text.substr(0, at));
        *out++ = '\\';
        switch (text[at]) {
        case '\t':
            *out++ = 't';
            break;
        case '\n':
            *out++ = 'n';
            break;
        case '\r':
            *out++ = 'r';
            break;
        default:
            *out++ = '\\';
        }
    }
    return Put(out, text);
}

std::string CsvHeader()
{
    std::string header = TsvHeader;
    std::replace(header.begin(), header.end(), '\t', ',');
    return header;
}

char *AppendCsvField(char *out, std::string_view text)
{
    if (NoneOf(text, CsvSpecial))
        return Put(out, text);
    *out++ = '"';
    for (std::size_t at; (at = text.find('"')) != std::string_view::npos; text.remove_prefix(at + 1)) {
        out = Put(out, text.substr(0, at + 1));
        *out++ = '"';
    }
    out = Put(out, text);
    *out++ = '"';
    return out;
}

// Printable ASCII is copied whole.
char *AppendJsonString(char *out, std::string_view text)
{
    static const char hex[] = "0123456789abcdef";
    *out++ = '"';
    for (std::size_t i = 0; i < text.size();) {
        const auto special = std::find_if(text.begin() + std::ptrdiff_t(i), text.end(), JsonSpecial);
        const std::size_t plain = std::size_t(special - text.begin()) - i;
        out = Put(out, text.substr(i, plain));
        i += plain;
        if (i == text.size())
            break;
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '"' || byte == '\\') {
            *out++ = '\\';
            *out++ = char(byte);
        } else if (byte == '\n') {
            out = Put(out, "\\n");
        } else if (byte == '\t') {
            out = Put(out, "\\t");
        } else if (byte == '\r') {
            out = Put(out, "\\r");
        } else if (const std::size_t length = byte >= 0x80 ? typonaut::Utf8SequenceLength(text.substr(i)) : 0) {
            out = Put(out, text.substr(i, length));
            i += length;
            continue;
        } else {
            out = Put(out, "\\u00");
            *out++ = hex[byte >> 4];
            *out++ = hex[byte & 15];
        }
        ++i;
    }
    *out++ = '"';
    return out;
}

namespace {

std::string_view SeriesName(const Record &record)
{
    if (record.other == typonaut::Reason::Suffix)
        return "suffix";
    if (record.other == typonaut::Reason::Confusable)
        return "confusable";
    return typonaut::SeriesName(record.origin.series);
}

std::string_view Decimal(std::size_t value, char (&digits)[24])
{
    return std::string_view(digits, std::size_t(std::to_chars(digits, digits + sizeof digits, value).ptr - digits));
}

// One format at a time, so that its choices fold away.
template <Format RecordFormat>
char *AppendRecordAs(char *out, const Record &record, const Written *written)
{
    const typonaut::Origin &o = record.origin;
    // CSV is TSV but for its separator and its quotes.
    constexpr bool csv = RecordFormat == Format::Csv;
    constexpr bool tsv = RecordFormat == Format::Tsv || csv;
    const auto field = [](char *at, std::string_view value) {
        return csv ? AppendCsvField(at, value) : AppendTsvField(at, value);
    };
    const bool edit = !record.other;
    const bool exchange = edit && o.series == typonaut::Series::Exchange;
    // Before each field its separator and, in JSON, its name.
    bool first = true;
    const auto begin = [&](std::string_view name) {
        if (tsv) {
            if (!first)
                *out++ = csv ? ',' : '\t';
        } else {
            *out++ = first ? '{' : ',';
            *out++ = '"';
            out = Put(out, name);
            out = Put(out, "\":");
        }
        first = false;
    };
    // A field that does not apply is left empty in TSV, null in JSON.
    const auto none = [&] {
        if (!tsv)
            out = Put(out, "null");
    };
    // Text from the input, escaped.
    const auto text = [&](std::string_view name, std::optional<std::string_view> value) {
        begin(name);
        if (!value)
            none();
        else
            out = tsv ? field(out, *value) : AppendJsonString(out, *value);
    };
    // A name of our own, which never needs an escape.
    const auto ours = [&](std::string_view name, std::string_view value) {
        begin(name);
        if (!tsv)
            *out++ = '"';
        out = Put(out, value);
        if (!tsv)
            *out++ = '"';
    };
    const auto number = [&](std::string_view name, std::size_t value, bool applies) {
        begin(name);
        if (!applies)
            return none();
        char digits[24];
        out = Put(out, Decimal(value, digits));
    };

    begin("word");
    if (written)
        out = Put(out, written->word);
    else
        out = tsv ? field(out, record.word) : AppendJsonString(out, record.word);
    if (written && written->entryAsIs) {
        begin("entry");
        if (!tsv)
            *out++ = '"';
        out = written->entryAsIs->copyTo(out);
        if (!tsv)
            *out++ = '"';
    } else {
        text("entry", record.entry);
    }
    ours("round", RoundName(o.round));
    ours("series", SeriesName(record));
    number("p", o.p, edit);
    number("q", o.q, exchange);
    text("letter", edit && o.letter != 0 ? std::optional(record.letter) : std::nullopt);
    text("name", record.name);
    text("suffix", record.suffix);
    if (!tsv)
        *out++ = '}';
    return out;
}

} // namespace

char *AppendRecord(char *out, Format format, const Record &record, const Written *written)
{
    if (format == Format::Csv)
        return AppendRecordAs<Format::Csv>(out, record, written);
    return format == Format::Tsv ? AppendRecordAs<Format::Tsv>(out, record, written)
                                 : AppendRecordAs<Format::Jsonl>(out, record, written);
}

void AppendRecord(std::string &text, Format format, const Record &record, const Written *written)
{
    AppendWritten(text, RecordBound(format, record, written),
                  [&](char *out) { return AppendRecord(out, format, record, written); });
}

} // namespace typonaut::cli
