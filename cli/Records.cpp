#include "Records.h"

#include "Labels.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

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

std::string CsvHeader(bool placement)
{
    std::string header = TsvHeader;
    if (placement)
        header += TsvPlacementHeader;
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


namespace {

// The length of the UTF-8 character that begins at `at` with a byte of
// 0x80 or above; 0 when none does. Utf8SequenceLength's rule, by the
// ranges of the second byte in place of decoding and inline: in a
// non-ASCII word it runs for most characters.
[[gnu::always_inline]] inline std::size_t CharacterLength(const char *at, const char *end)
{
    const auto byte = [&](std::size_t k) { return k < std::size_t(end - at) ? static_cast<unsigned char>(at[k]) : 0; };
    const auto follows = [](unsigned char b) { return (b & 0xC0) == 0x80; };
    const unsigned char lead = byte(0), second = byte(1);
    if (lead < 0xC2 || lead > 0xF4)
        return 0;
    if (lead < 0xE0)
        return follows(second) ? 2 : 0;
    // No overlong form, no surrogate, nothing above U+10FFFF.
    const unsigned char least = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char most = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    if (second < least || second > most || !follows(byte(2)))
        return 0;
    if (lead < 0xF0)
        return 3;
    return follows(byte(3)) ? 4 : 0;
}

// The bytes of `x` that JsonSpecial picks, each as its high bit. Those of
// 0x80 and above are exact; of the others only the lowest is sure to be
// one, as the borrows of the subtractions run upward from it.
inline std::uint64_t SpecialBytes(std::uint64_t x)
{
    constexpr std::uint64_t Ones = 0x0101010101010101;
    const auto zero = [](std::uint64_t v) { return (v - Ones) & ~v; };
    return (x | ((x - 0x20 * Ones) & ~x) | zero(x ^ ('"' * Ones)) | zero(x ^ ('\\' * Ones))) & (0x80 * Ones);
}

// The end of what JSON holds as it is from `at` on: printable ASCII and
// whole UTF-8 characters, to be copied in one run.
const char *AsIsEnd(const char *at, const char *end)
{
    // Eight bytes at a time, each character in them checked where it
    // begins.
    if constexpr (std::endian::native == std::endian::little) {
        while (end - at >= 8) {
            std::uint64_t word;
            std::memcpy(&word, at, 8);
            const char *next = at + 8;
            for (std::uint64_t special = SpecialBytes(word); special != 0;) {
                const char *byte = at + std::countr_zero(special) / 8;
                const std::size_t length =
                    static_cast<unsigned char>(*byte) >= 0x80 ? CharacterLength(byte, end) : 0;
                if (length == 0)
                    return byte;
                if (byte + length >= next) {
                    next = byte + length;
                    break;
                }
                special &= ~std::uint64_t(0) << (8 * (byte + length - at));
            }
            at = next;
        }
    }
    while (at != end) {
        const auto byte = static_cast<unsigned char>(*at);
        const std::size_t length = !JsonSpecial(byte) ? 1 : byte >= 0x80 ? CharacterLength(at, end) : 0;
        if (length == 0)
            break;
        at += length;
    }
    return at;
}

} // namespace

bool JsonAsIs(std::string_view text)
{
    return NoneOf(text, JsonSpecial) || AsIsEnd(text.data(), text.data() + text.size()) == text.data() + text.size();
}

// What needs no escape, UTF-8 characters among it, is copied in runs: a
// character at a time, a non-ASCII word's records cost four times an
// ASCII word's.
char *AppendJsonString(char *out, std::string_view text)
{
    static const char hex[] = "0123456789abcdef";
    *out++ = '"';
    if (NoneOf(text, JsonSpecial)) {
        out = Put(out, text);
        *out++ = '"';
        return out;
    }
    const char *at = text.data();
    const char *const end = at + text.size();
    for (;;) {
        const char *special = AsIsEnd(at, end);
        out = Put(out, std::string_view(at, std::size_t(special - at)));
        if (special == end)
            break;
        const auto byte = static_cast<unsigned char>(*special);
        if (byte == '"' || byte == '\\') {
            *out++ = '\\';
            *out++ = char(byte);
        } else if (byte == '\n') {
            out = Put(out, "\\n");
        } else if (byte == '\t') {
            out = Put(out, "\\t");
        } else if (byte == '\r') {
            out = Put(out, "\\r");
        } else {
            // A control byte, or one that is no part of a UTF-8 character.
            out = Put(out, "\\u00");
            *out++ = hex[byte >> 4];
            *out++ = hex[byte & 15];
        }
        at = special + 1;
    }
    *out++ = '"';
    return out;
}

namespace {

// A brand that stands unchanged inside a name.
bool Unedited(const Record &record)
{
    return !record.other && record.placement && record.placement->contained && record.placement->edits == 0;
}

std::string_view SeriesName(const Record &record)
{
    if (Unedited(record))
        return "contains";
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
    const bool edit = !record.other && !Unedited(record);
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
    if (const Placement *placed = record.placement ? &*record.placement : nullptr) {
        const bool in = placed->contained;
        begin("at");
        if (!in) {
            none();
        } else {
            if (!tsv)
                *out++ = '"';
            char digits[24];
            out = Put(out, Decimal(placed->first, digits));
            *out++ = '-';
            out = Put(out, Decimal(placed->last, digits));
            if (!tsv)
                *out++ = '"';
        }
        ours("how", placed->how);
        number("edits", placed->edits, true);
        const bool second = in && placed->second.has_value();
        begin("series2");
        if (second) {
            if (!tsv)
                *out++ = '"';
            out = Put(out, typonaut::SeriesName(placed->second->series));
            if (!tsv)
                *out++ = '"';
        } else {
            none();
        }
        number("p2", second ? placed->second->p : 0, second);
        number("q2", second ? placed->second->q : 0, second && placed->second->series == typonaut::Series::Exchange);
        text("letter2", second && placed->second->letter != 0 ? std::optional(placed->letter2) : std::nullopt);
        text("readings", in ? std::optional(placed->readings) : std::nullopt);
        number("score", placed->score, in);
    }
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
