// The command line's labelled records, written directly: the escapes of
// TSV and JSON, the fields of each kind of record, and the shortcuts the
// writer takes for the records of one word's list.

#include "Encodings.h"
#include "MisspellList.h"
#include "Records.h"
#include "SeededRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

using typonaut::Origin;
using typonaut::Reason;
using typonaut::Round;
using typonaut::Series;
using typonaut::cli::AppendCsvField;
using typonaut::cli::AppendJsonString;
using typonaut::cli::AppendRecord;
using typonaut::cli::AppendTsvField;
using typonaut::cli::Format;
using typonaut::cli::JsonAsIs;
using typonaut::cli::Record;
using typonaut::cli::RecordBound;
using typonaut::cli::Written;

namespace {

// What `append` writes for `text` into room for 6 bytes a byte and the
// quotes, the most either format takes; EXPECTs that it stays in `bound`.
template <typename Append>
std::string Escaped(Append append, std::string_view text, std::size_t bound)
{
    std::string room(6 * text.size() + 2 + 64, '\0');
    // The append functions return the place after the last byte they wrote, so the difference is
    // the length. Only that length is held against the bound; bytes scribbled into the slack do
    // not count and are cut off by the resize.
    const std::size_t size = std::size_t(append(room.data(), text) - room.data());
    EXPECT_LE(size, bound);
    room.resize(size);
    return room;
}

// A text and what each format must make of it. The json holds its surrounding quotes, the tsv has
// none to hold.
struct EscapeRow {
    const char *name;
    std::string text, tsv, json;
};

} // namespace

// One table drives three checks: the TSV field, the JSON string, and whether JsonAsIs foresees
// that the JSON needs no escape. TSV escapes only the tab, the line break, CR and the backslash
// and passes other bytes on, even those that are no UTF-8; JSON has to stay valid text, so it
// spells such bytes by their value.
TEST(Records, FieldsAreEscapedAsEachFormatNeeds)
{
    // Lengths around the fixed-size copies (4, 8, 16 bytes) on each side
    // of an escape.
    const std::string seventeen(17, 'x');
    // 34 and 51 bytes, both longer than the largest fixed-size copy of 16, so the rows that use
    // them go through a run of more than one copy.
    std::string e17, sun17; // 17 "é" and 17 "日"
    for (int i = 0; i < 17; ++i) {
        e17 += "\xC3\xA9";
        sun17 += "\xE6\x97\xA5";
    }
    const std::vector<EscapeRow> rows = {
        {"empty", "", "", "\"\""},
        {"plain ASCII of three bytes", "cat", "cat", "\"cat\""},
        {"plain ASCII of seventeen bytes", seventeen, seventeen, "\"" + seventeen + "\""},
        {"tab, line break, CR and backslash", "t\tb\\n\nx\r", "t\\tb\\\\n\\nx\\r", "\"t\\tb\\\\n\\nx\\r\""},
        {"an escape after seventeen bytes", seventeen + "\t", seventeen + "\\t", "\"" + seventeen + "\\t\""},
        {"a quote: only JSON escapes it", "a\"b", "a\"b", "\"a\\\"b\""},
        {"other control bytes: only JSON escapes them", "\x01\x1f", "\x01\x1f", "\"\\u0001\\u001f\""},
        {"DEL is printable ASCII to both", "\x7f", "\x7f", "\"\x7f\""},
        {"UTF-8 as it is", "\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80", "\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80",
         "\"\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80\""},
        {"a byte that is no UTF-8, by its value in JSON", "\xFFx", "\xFFx", "\"\\u00ffx\""},
        {"a character cut short", "a\xC3", "a\xC3", "\"a\\u00c3\""},
        {"an overlong form, byte by byte", "\xC0\xAF", "\xC0\xAF", "\"\\u00c0\\u00af\""},
        {"a surrogate, byte by byte", "\xED\xA0\x80", "\xED\xA0\x80", "\"\\u00ed\\u00a0\\u0080\""},
        {"ASCII and characters in turns around an escape", "a\xC3\xA9" "b\xE6\x97\xA5\t\xC3\xA9",
         "a\xC3\xA9" "b\xE6\x97\xA5\\t\xC3\xA9", "\"a\xC3\xA9" "b\xE6\x97\xA5\\t\xC3\xA9\""},
        {"runs of characters longer than the fixed-size copies", e17 + "\"" + sun17, e17 + "\"" + sun17,
         "\"" + e17 + "\\\"" + sun17 + "\""},
        {"bytes that are no UTF-8 first, between characters and last", "\x80\xC3\xA9\xFF\xE6\x97\xA5\xBF",
         "\x80\xC3\xA9\xFF\xE6\x97\xA5\xBF", "\"\\u0080\xC3\xA9\\u00ff\xE6\x97\xA5\\u00bf\""},
        {"a lead byte before a whole character", "\xC3\xC3\xA9", "\xC3\xC3\xA9", "\"\\u00c3\xC3\xA9\""},
        {"a character cut short by a quote", "\xE6\x97\"", "\xE6\x97\"", "\"\\u00e6\\u0097\\\"\""},
        {"a character of four bytes cut short at the end", "x\xF0\x9F\x98", "x\xF0\x9F\x98",
         "\"x\\u00f0\\u009f\\u0098\""},
        {"the least and the most of each length as they are",
         "\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
         "\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
         "\"\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF\""},
        {"overlong forms of three and four bytes, byte by byte", "\xE0\x9F\xBF\xF0\x8F\xBF\xBF",
         "\xE0\x9F\xBF\xF0\x8F\xBF\xBF",
         "\"\\u00e0\\u009f\\u00bf\\u00f0\\u008f\\u00bf\\u00bf\""},
        {"above U+10FFFF and lead bytes that begin nothing, byte by byte", "\xF4\x90\x80\x80\xF5\xC1\xBF",
         "\xF4\x90\x80\x80\xF5\xC1\xBF",
         "\"\\u00f4\\u0090\\u0080\\u0080\\u00f5\\u00c1\\u00bf\""},
        // Valid JSON either way; escaping them would change what scripts
        // already read.
        {"U+2028, U+2029 and the C1 control U+0085 as they are", "\xE2\x80\xA8\xE2\x80\xA9\xC2\x85",
         "\xE2\x80\xA8\xE2\x80\xA9\xC2\x85", "\"\xE2\x80\xA8\xE2\x80\xA9\xC2\x85\""},
    };
    for (const EscapeRow &row : rows) {
        SCOPED_TRACE(row.name);
        // At worst each byte becomes two, as a tab becomes a backslash and a t; there are no
        // quotes to add.
        EXPECT_EQ(Escaped(AppendTsvField, row.text, 2 * row.text.size()), row.tsv);
        EXPECT_EQ(Escaped(AppendJsonString, row.text, 6 * row.text.size() + 2), row.json);
        // JsonAsIs must say yes exactly when the JSON is the text between quotes: yes for "cat",
        // for DEL and for whole UTF-8 characters, no for a tab or a stray FF. A wrong yes would
        // let the writer copy bytes that need an escape.
        EXPECT_EQ(JsonAsIs(row.text), row.json == "\"" + row.text + "\"");
    }
}

namespace {

// JSON strings a byte at a time, as the writer made them before it copied
// runs.
std::string PlainJson(std::string_view text)
{
    std::string json = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // The length of the whole character that begins here, or 0 when the bytes are no UTF-8.
        // ASCII is kept out of it and also gets 0, which does no harm because the branches for
        // ASCII come before the one that asks for a length.
        const std::size_t length = byte >= 0x80 ? typonaut::Utf8SequenceLength(text.substr(i)) : 0;
        // Tested before the printable range below, which holds both of these characters and would
        // copy them bare.
        if (byte == '"' || byte == '\\') {
            json += '\\';
            json += char(byte);
        } else if (byte == '\n' || byte == '\t' || byte == '\r') {
            json += byte == '\n' ? "\\n" : byte == '\t' ? "\\t" : "\\r";
        } else if (byte >= 0x20 && byte < 0x80) {
            json += char(byte);
        } else if (length > 0) {
            // A whole character is copied and stepped over at once; the continue skips the single
            // step at the end of the loop, which would lose the byte after it.
            json += text.substr(i, length);
            i += length;
            continue;
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(byte));
            json += escape;
        }
        ++i;
    }
    return json + "\"";
}

} // namespace

// Runs of characters and escapes at every place in the writer's words of
// eight bytes.
TEST(Records, JsonStringsAreThoseWrittenAByteAtATime)
{
    SeededRandom seeded;
    // Whole characters of one to four bytes, characters that need an escape, and broken sequences.
    // Neighbours can also join into something valid: the piece C3 followed by the piece 80 is the
    // character U+00C0, and E6 97 followed by 80 is a character of three bytes. The expected text
    // is therefore worked out from the joined string, not piece by piece.
    const std::vector<std::string> pieces = {
        "a", "bc", "defghij", " ", "\x7f", "\t", "\"", "\\", "\x01", "\xC3\xA9", "\xE6\x97\xA5", "\xF0\x9F\x98\x80",
        "\xE2\x80\xA8", "\xFF", "\xC3", "\x80", "\xE6\x97", "\xED\xA0\x80", "\xE0\x9F\xBF", "\xF4\x90\x80\x80"};
    for (int i = 0; i < 20000; ++i) {
        const std::string text = RandomText<std::string>(seeded.engine, pieces, 0, 24);
        const std::string json = PlainJson(text);
        // ASSERT ends the test at the first text that differs, so that one fault does not print
        // thousands of failures. PrintToString makes control and broken bytes readable in the
        // message.
        ASSERT_EQ(Escaped(AppendJsonString, text, 6 * text.size() + 2), json) << ::testing::PrintToString(text);
        ASSERT_EQ(JsonAsIs(text), json == "\"" + text + "\"") << ::testing::PrintToString(text);
    }
}

namespace {

// A record and its whole text in both formats. The texts end with the last field, without a line
// break, since AppendRecord adds none.
struct RecordRow {
    const char *name;
    Record record;
    std::string tsv, json;
};

// A JSON record of the fields in the header's order.
std::string Json(const char *word, const char *entry, const char *round, const char *series, const char *p,
                 const char *q, const char *letter, const char *name, const char *suffix)
{
    // The round and the series are quoted here because they are never null. The other values must
    // come as finished JSON, with their own quotes and escapes, so that a caller can pass null or
    // a number unquoted.
    return std::string("{\"word\":") + word + ",\"entry\":" + entry + ",\"round\":\"" + round + "\",\"series\":\"" +
           series + "\",\"p\":" + p + ",\"q\":" + q + ",\"letter\":" + letter + ",\"name\":" + name +
           ",\"suffix\":" + suffix + "}";
}

// With no Written the record is written whole from its own fields. AppendRecord adds to the string
// it is given, which starts out empty here, so the result is that one record.
std::string Text(Format format, const Record &record, const Written *written = nullptr)
{
    std::string text;
    AppendRecord(text, format, record, written);
    return text;
}

} // namespace

// The origin lists round, series, p, q and letter, with positions counted from 1: "tac" is "cat"
// with 1 and 3 exchanged. What a kind lacks is an empty field in TSV and null in JSON. Where other
// is set, its reason takes the place of the series and the edit is left out; the row for another
// suffix fills in p and a letter on purpose to show that they are not written.
TEST(Records, EachKindOfRecordHasItsFields)
{
    const std::vector<RecordRow> rows = {
        {"a deletion has no q and no letter",
         {.word = "cat", .entry = "at", .origin = {Round::Word, Series::Deletion, 1, 0, 0}},
         "cat\tat\tword\tdeletion\t1\t\t\t\t",
         Json("\"cat\"", "\"at\"", "word", "deletion", "1", "null", "null", "null", "null")},
        {"a substitution has its letter",
         {.word = "cat", .entry = "cot", .origin = {Round::Word, Series::Substitution, 2, 0, U'o'}, .letter = "o"},
         "cat\tcot\tword\tsubstitution\t2\t\to\t\t",
         Json("\"cat\"", "\"cot\"", "word", "substitution", "2", "null", "\"o\"", "null", "null")},
        {"an insertion, its letter of two bytes",
         {.word = "ab", .entry = "a\xC3\xA9" "b", .origin = {Round::Word, Series::Insertion, 2, 0, U'\u00E9'},
          .letter = "\xC3\xA9"},
         "ab\ta\xC3\xA9" "b\tword\tinsertion\t2\t\t\xC3\xA9\t\t",
         Json("\"ab\"", "\"a\xC3\xA9" "b\"", "word", "insertion", "2", "null",
              "\"\xC3\xA9\"", "null", "null")},
        {"an exchange has both positions and no letter",
         {.word = "cat", .entry = "tac", .origin = {Round::Word, Series::Exchange, 1, 3, 0}},
         "cat\ttac\tword\texchange\t1\t3\t\t\t",
         Json("\"cat\"", "\"tac\"", "word", "exchange", "1", "3", "null", "null", "null")},
        {"the round without spaces",
         {.word = "a b", .entry = "b", .origin = {Round::NoSpace, Series::Deletion, 1, 0, 0}},
         "a b\tb\tnospace\tdeletion\t1\t\t\t\t",
         Json("\"a b\"", "\"b\"", "nospace", "deletion", "1", "null", "null", "null", "null")},
        {"a match: the name, escaped, and the suffix",
         {.word = "paypal", .entry = "paypa1.com", .origin = {Round::Word, Series::Substitution, 6, 0, U'1'},
          .letter = "1", .name = "paypa1\t.com", .suffix = "com"},
         "paypal\tpaypa1.com\tword\tsubstitution\t6\t\t1\tpaypa1\\t.com\tcom",
         Json("\"paypal\"", "\"paypa1.com\"", "word", "substitution", "6", "null", "\"1\"", "\"paypa1\\t.com\"",
              "\"com\"")},
        {"word and entry escaped",
         {.word = "a\"\tb", .entry = "\"\tb", .origin = {Round::Word, Series::Deletion, 1, 0, 0}},
         "a\"\\tb\t\"\\tb\tword\tdeletion\t1\t\t\t\t",
         Json("\"a\\\"\\tb\"", "\"\\\"\\tb\"", "word", "deletion", "1", "null", "null", "null", "null")},
        {"the word under another suffix is no edit: no p, q or letter",
         {.word = "paypal.com", .entry = "paypal.de", .other = Reason::Suffix,
          .origin = {Round::Word, Series::Deletion, 3, 0, U'x'}, .letter = "x", .name = "paypal.de", .suffix = "de"},
         "paypal.com\tpaypal.de\tword\tsuffix\t\t\t\tpaypal.de\tde",
         Json("\"paypal.com\"", "\"paypal.de\"", "word", "suffix", "null", "null", "null", "\"paypal.de\"",
              "\"de\"")},
        {"a name that reads as the word",
         {.word = "google", .entry = "g00gle", .other = Reason::Confusable, .name = "g00gle"},
         "google\tg00gle\tword\tconfusable\t\t\t\tg00gle\t",
         Json("\"google\"", "\"g00gle\"", "word", "confusable", "null", "null", "null", "\"g00gle\"", "null")},
    };
    const std::size_t headerFields = 9;
    for (const RecordRow &row : rows) {
        SCOPED_TRACE(row.name);
        const std::string tsv = Text(Format::Tsv, row.record), json = Text(Format::Jsonl, row.record);
        EXPECT_EQ(tsv, row.tsv);
        EXPECT_EQ(json, row.json);
        // Nine fields have eight tabs between them, also where the last are empty. A tab inside a
        // field is written as a backslash and a t and so does not add to the count, as in the row
        // whose name holds one.
        EXPECT_EQ(std::size_t(std::count(tsv.begin(), tsv.end(), '\t')) + 1, headerFields);
        // The bound is asked for with the same format, record and Written as the text was made
        // with; a bound for other arguments says nothing about this text.
        EXPECT_LE(tsv.size(), RecordBound(Format::Tsv, row.record, nullptr));
        EXPECT_LE(json.size(), RecordBound(Format::Jsonl, row.record, nullptr));
    }
}

// The writer escapes a word once for all the records of its list, and
// spells an entry that needs no escape straight into the record: the
// same bytes as a record written whole, within the same bound.
TEST(Records, AWordsRecordsWrittenWithWhatIsKnownAreTheSame)
{
    const struct {
        const char *name;
        std::string word;
        bool asIs; // no byte of the word or of a letter needs an escape
    } rows[] = {
        {"a word that needs no escape", "ab c", true},
        {"a word with a tab and a quote", "a\t\"", false},
        // Edits of whole characters keep an entry UTF-8.
        {"a word of characters of two, three and four bytes", "\xC3\xA9" "a\xE6\x97\xA5 \xF0\x9F\x98\x80", true},
    };
    for (const auto &row : rows) {
        // The result is dereferenced unchecked, so a word added to the rows has to be one that
        // Utf8Word accepts.
        const typonaut::PositionedWord<char> word = *typonaut::Utf8Word(row.word);
        for (const Format format : {Format::Tsv, Format::Jsonl, Format::Csv}) {
            SCOPED_TRACE(std::string(row.name) + (format == Format::Tsv   ? " in TSV"
                                                  : format == Format::Csv ? " in CSV"
                                                                          : " in JSON"));
            // Sized for JSON, the greediest of the three; TSV needs at most twice the bytes and
            // CSV twice and two quotes. For JSON the escaped word keeps its surrounding quotes.
            std::string escaped(6 * row.word.size() + 2, '\0');
            const auto escape = format == Format::Tsv   ? AppendTsvField
                                : format == Format::Csv ? AppendCsvField
                                                        : AppendJsonString;
            escaped.resize(std::size_t(escape(escaped.data(), row.word) - escaped.data()));
            std::size_t records = 0;
            typonaut::StreamMisspellEntries(word, [&](const typonaut::Entry<char> &entry) {
                const std::string text = entry.str();
                const Record whole{.word = row.word, .entry = text, .origin = entry.origin(), .letter = entry.letter()};
                Record known = whole;
                // The word is emptied so that the shortcut can only take it from the escaped copy;
                // if it still read the record's own word, the texts would differ.
                known.word = {};
                if (row.asIs)
                    known.entry = {};
                // The entry goes the same way when nothing in it needs an escape: its text is
                // emptied above and the writer spells it from the Entry. Otherwise the pointer is
                // null and the text stays in the record to be escaped. Setting one without the
                // other would lose the entry.
                const Written written{escaped, row.asIs ? &entry : nullptr};
                const std::string shortcut = Text(format, known, &written);
                EXPECT_EQ(shortcut, Text(format, whole)) << text;
                // The bound has to hold for the shortened record together with its Written, since
                // the emptied fields no longer show how long the text will be.
                EXPECT_LE(shortcut.size(), RecordBound(format, known, &written)) << text;
                ++records;
                return true;
            });
            // Without this count the test would pass if the stream gave no entries, as the
            // comparisons run only inside the callback. The expected number is computed from the
            // word's length and its spaces, not taken from the stream.
            EXPECT_EQ(records, typonaut::MisspellListSize(word.size(), word.spaces()));
        }
    }
}

// CSV as RFC 4180 has it: TSV's fields, a comma between them, a field in
// quotes (each quote doubled) only when it holds a comma, a quote or a
// line break; the header the same names.
TEST(Records, CsvFieldsAreQuotedOnlyWhereTheyMustBe)
{
    const std::string seventeen(17, 'x');
    // The text column is the raw field and csv what must be written. Unlike in TSV, a tab, a
    // backslash and a line break stay the bytes they are; the line break only brings the quotes
    // with it.
    const struct {
        const char *name;
        std::string text, csv;
    } fields[] = {
        {"empty", "", ""},
        {"plain", "cat", "cat"},
        {"a tab and a backslash as they are", "a\tb\\", "a\tb\\"},
        {"a comma", "a,b", "\"a,b\""},
        {"quotes doubled", "\"a\"\"", "\"\"\"a\"\"\"\"\""},
        {"a line break and a CR", "a\nb\r", "\"a\nb\r\""},
        {"a quote after seventeen bytes", seventeen + "\"", "\"" + seventeen + "\"\"\""},
        {"UTF-8 as it is", "\xC3\xA9", "\xC3\xA9"},
    };
    for (const auto &row : fields) {
        SCOPED_TRACE(row.name);
        // At worst every byte is a quote and doubles, with two more around the field. The row of
        // four bytes with three quotes comes to 9 within a bound of 10: two around it, six for the
        // quotes and the a.
        EXPECT_EQ(Escaped(AppendCsvField, row.text, 2 * row.text.size() + 2), row.csv);
    }
    EXPECT_EQ(typonaut::cli::CsvHeader(), "word,entry,round,series,p,q,letter,name,suffix");
    // Each place that can hold foreign text is made to need quoting: the word by its comma, the
    // entry, letter and name by a quote. The fourth character, the comma, is replaced by a quote,
    // so the letter alone is written as four quotes: one to open, the quote doubled, one to close.
    const Record match{.word = "pay,pal", .entry = "pay\"pal.com", .origin = {Round::Word, Series::Substitution, 4, 0, U'"'},
                       .letter = "\"", .name = "pay\"pal.com", .suffix = "com"};
    const std::string csv = Text(Format::Csv, match);
    // The empty q shows as two commas in a row; CSV has no null, so a missing value and an empty
    // one look alike.
    EXPECT_EQ(csv, "\"pay,pal\",\"pay\"\"pal.com\",word,substitution,4,,\"\"\"\",\"pay\"\"pal.com\",com");
    EXPECT_LE(csv.size(), RecordBound(Format::Csv, match, nullptr));
    // No origin is given, and the round still reads "word". The p, q and letter are empty, which
    // makes the four commas between "suffix" and the name.
    const Record suffix{.word = "paypal.com", .entry = "paypal.de", .other = Reason::Suffix, .name = "paypal.de",
                        .suffix = "de"};
    EXPECT_EQ(Text(Format::Csv, suffix), "paypal.com,paypal.de,word,suffix,,,,paypal.de,de");
}
