// typonaut-cli: misspell lists on standard output, for words given as
// arguments or, without any, for each line of standard input.

#include "Alphabet.h"
#include "Encodings.h"
#include "FirstOccurrences.h"
#include "Labels.h"
#include "Matcher.h"
#include "MisspellList.h"
#include "NameMatcher.h"
#include "Names.h"

#include <fcntl.h>
#include <getopt.h>
#include <poll.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <vector>

namespace {

constexpr const char *Help =
    "Usage: typonaut-cli [OPTION]... [--] [WORD]...\n"
    "  or:  typonaut-cli --match [OPTION]... [--] WORD... < NAMES\n"
    "  or:  typonaut-cli --match-file=FILE [OPTION]... < NAMES\n"
    "Writes every string that one edit of each WORD gives, one a line: each\n"
    "deletion, each substitution and insertion of a letter of the alphabet\n"
    "(a..z unless --alphabet says otherwise), each exchange of two characters;\n"
    "then the same for the word without its spaces. Without a WORD, reads one\n"
    "word a line from standard input (UTF-8) and skips blank lines. A WORD\n"
    "that begins with '-' goes after '--'.\n"
    "\n"
    "A line read as a word or a name holds at most 1048576 bytes (1 MiB): a\n"
    "longer one is an error that ends the reading of its input. --count\n"
    "without --unique or --match measures words on standard input of any\n"
    "length as they go by.\n"
    "\n"
    "With --match or --match-file, reads names one a line from standard input\n"
    "and writes those that are in the list of a protected word: with\n"
    "--format=lines each such name once, in input order; with tsv or jsonl a\n"
    "record for each name and word, in the order of the words on the command\n"
    "line, labelled as the name first stands in that word's list.\n"
    "\n"
    "  -i, --ignore-case  compare names and protected words case folded\n"
    "      --idn       compare valid IDNA domain names in their Unicode form\n"
    "                  (xn--pypal-4ve.com as pаypal.com); other text as it is\n"
    "      --domain    take names and words as domain names: the part before\n"
    "                  the public suffix is edited and compared, under any\n"
    "                  suffix, subdomains too; implies -i, --idn and, without\n"
    "                  --alphabet, the letters of ldh and the dot\n"
    "      --confusables  with --match, also match names that read the same as\n"
    "                  a protected word (rnicrosoft.com, g00gle.com)\n"
    "  -a, --alphabet=SET  put in the characters of SET, in its order: characters\n"
    "                  and ranges of any Unicode (a-z0-9-), \\ taking the next one\n"
    "                  as it is, or a named set: lower (a-z, the default) or ldh\n"
    "                  (a-z0-9-); with --bytes a character, at most U+00FF, is\n"
    "                  put in as the byte of its value\n"
    "  -b, --bytes     take each byte as one position, not each UTF-8 character\n"
    "  -c, --count     print only the number of entries of each word; with\n"
    "                  --match, of the names (lines) or records (tsv, jsonl)\n"
    "      --crlf      end lines with CR LF, as the window's saved file does\n"
    "      --format=FORMAT  lines (the default: one entry a line), tsv (a header,\n"
    "                  then word, entry, round, series, p, q, letter, name and\n"
    "                  suffix a row) or jsonl (one JSON object a line with the\n"
    "                  same fields)\n"
    "  -m, --match     take the WORDs as protected words and match names\n"
    "  -f, --match-file=FILE  also take each line of FILE as a protected word\n"
    "  -j, --jobs=N    match on N threads (default: the cores this process may\n"
    "                  use); the output is the same for any N\n"
    "  -u, --unique    drop repeated entries, keeping each first one (not with\n"
    "                  --match or --match-file)\n"
    "  -h, --help      show this help and exit\n"
    "  -V, --version   show the version and exit\n"
    "\n"
    "Exit status: 0 if all went well, 1 if a word was empty, not valid UTF-8\n"
    "or, with --domain, no domain name, a line was too long, an input could not\n"
    "be read, the output could not be written or memory ran out, 2 for a bad\n"
    "option or alphabet or an unused WORD.\n"
    "\n"
    "Full documentation: man typonaut-cli\n";

constexpr const char *Version =
    "typonaut-cli (Typonaut) " TYPONAUT_VERSION "\n"
    "Copyright (c) 2026 The Typonaut developers\n"
    "License MIT: <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

enum class Format { Lines, Tsv, Jsonl };

struct Options {
    bool crlf = false;
    bool unique = false;
    bool count = false;
    bool bytes = false;
    std::optional<std::u32string> alphabet; // a..z when not given
    typonaut::CompareOptions compare;
    unsigned jobs = 0; // threads that match: the cores this process may use
    Format format = Format::Lines;
    bool match = false;
    bool matchFile = false;
    // The words given and the --match-file files, in command-line order.
    struct Given {
        std::string_view text;
        bool file = false;
    };
    std::vector<Given> given;
};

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

bool TsvSpecial(unsigned char byte)
{
    return (byte == '\t') | (byte == '\n') | (byte == '\r') | (byte == '\\');
}

// A field of a TSV row: tabs, line breaks and backslashes escaped, at most
// 2 bytes a byte. What needs no escape is copied whole: a byte at a time,
// a 300-character word's list spent most of its time here.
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

// Not written as it is in JSON: all but printable ASCII and UTF-8.
bool JsonSpecial(unsigned char byte)
{
    return (byte < 0x20) | (byte == '"') | (byte == '\\') | (byte >= 0x80);
}

// A JSON string (RFC 8259), always valid UTF-8, at most 6 bytes a byte and
// the quotes: a byte that is not part of a UTF-8 character, which only
// --bytes lets in, is written as the escape of its value. Printable ASCII
// is copied whole.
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

// Room for one of the above in a string, then its size cut to what it
// wrote.
template <typename Write>
void AppendWritten(std::string &text, std::size_t bound, Write write)
{
    const std::size_t at = text.size();
    text.resize(at + bound);
    text.resize(std::size_t(write(text.data() + at) - text.data()));
}

// One labelled record: the word, the entry and where the entry comes from.
struct Record {
    std::string_view word = {}, entry = {};
    // Not an edit: a name equal to the word under another suffix, or one
    // that reads as the word.
    std::optional<typonaut::Reason> other = {};
    typonaut::Origin origin = {};
    std::string_view letter = {}; // the origin's letter as the entry holds it
    std::optional<std::string_view> name = {}, suffix = {};
};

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
std::size_t RecordBound(Format format, const Record &record, const Written *written)
{
    const std::size_t escaped = record.entry.size() + record.letter.size() + record.name.value_or("").size() +
                                record.suffix.value_or("").size() + (written ? 0 : record.word.size());
    const std::size_t asIs =
        written ? written->word.size() + (written->entryAsIs ? written->entryAsIs->maxSize() : 0) : 0;
    return 256 + (format == Format::Tsv ? 2 : 6) * escaped + asIs;
}

// One format at a time, so that its choices fold away.
template <Format RecordFormat>
char *AppendRecordAs(char *out, const Record &record, const Written *written)
{
    const typonaut::Origin &o = record.origin;
    constexpr bool tsv = RecordFormat == Format::Tsv;
    const bool edit = !record.other;
    const bool exchange = edit && o.series == typonaut::Series::Exchange;
    // Before each field its separator and, in JSON, its name.
    bool first = true;
    const auto begin = [&](std::string_view name) {
        if (tsv) {
            if (!first)
                *out++ = '\t';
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
            out = tsv ? AppendTsvField(out, *value) : AppendJsonString(out, *value);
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
        out = tsv ? AppendTsvField(out, record.word) : AppendJsonString(out, record.word);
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

char *AppendRecord(char *out, Format format, const Record &record, const Written *written = nullptr)
{
    return format == Format::Tsv ? AppendRecordAs<Format::Tsv>(out, record, written)
                                 : AppendRecordAs<Format::Jsonl>(out, record, written);
}

void AppendRecord(std::string &text, Format format, const Record &record, const Written *written = nullptr)
{
    AppendWritten(text, RecordBound(format, record, written),
                  [&](char *out) { return AppendRecord(out, format, record, written); });
}

constexpr const char *NotUtf8 = "not valid UTF-8 (use --bytes to take bytes as they are)";

// The longest line read as a word or a name, without its line break: 8
// times the longest argument Linux passes (128 KiB). A word of 1 MiB has a
// list of 5 * 10^11 entries, and as a protected word takes some 240 MB and
// seconds to index (16 MiB: 3.8 GB, a minute); the limit stops an input
// without line breaks (a device, a binary file) long before it fills the
// machine's memory.
constexpr std::size_t MaxLine = std::size_t(1) << 20;

// Fields are only ever appended: scripts read them by position.
constexpr const char *TsvHeader = "word\tentry\tround\tseries\tp\tq\tletter\tname\tsuffix";

// Buffered standard output that notices a reader that went away. Not
// stdio: entries are spelled straight into the buffer (reserve, commit),
// which a FILE cannot offer, and EPIPE must end the run quietly while any
// other error ends it with a message.
class Output
{
public:
    // Not zero-filled: a short word's run would spend most of its time in
    // the page faults of a cleared megabyte.
    Output() : buffer_(new char[Size]), flushAt_(FlushAt()) {}
    ~Output() { flush(); }

    void put(std::string_view text)
    {
        if (char *at = reserve(text.size()))
            commit(std::copy(text.begin(), text.end(), at));
        else
            writeAll(text);
    }
    // Room for `size` bytes at the end of the buffer, to be filled and then
    // committed; nothing when the buffer cannot hold that many.
    char *reserve(std::size_t size)
    {
        if (size > Size - used_ || used_ >= flushAt_)
            flush();
        return size <= Size ? buffer_.get() + used_ : nullptr;
    }
    void commit(char *end) { used_ = std::size_t(end - buffer_.get()); }
    void flush()
    {
        writeAll(std::string_view(buffer_.get(), used_));
        used_ = 0;
    }
    bool ok() const { return !closed_ && error_ == 0; }
    int error() const { return error_; }

private:
    void writeAll(std::string_view text)
    {
        while (!text.empty() && ok()) {
            const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
            if (n >= 0)
                text.remove_prefix(std::size_t(n));
            else if (errno == EPIPE)
                closed_ = true;
            else if (errno != EINTR)
                error_ = errno;
        }
    }

    static constexpr std::size_t Size = 1 << 20;
    // Into a pipe, pieces of half its capacity: its reader drains one
    // while the next is made, and the buffer's used part stays in the
    // cache. 100,000 short words' lists took 1.4 times as long as cat of
    // them in writes of 64 KiB, the default capacity, 0.9 times in writes
    // of 32 KiB. Anywhere else the whole buffer.
    static std::size_t FlushAt()
    {
        struct stat status {};
        if (::fstat(STDOUT_FILENO, &status) != 0 || !S_ISFIFO(status.st_mode))
            return Size;
        const int capacity = ::fcntl(STDOUT_FILENO, F_GETPIPE_SZ);
        return capacity > 0 ? std::min(Size, std::size_t(capacity) / 2) : std::size_t(1) << 15;
    }

    std::unique_ptr<char[]> buffer_;
    std::size_t flushAt_;
    std::size_t used_ = 0;
    bool closed_ = false;
    int error_ = 0;
};

// Lines, entries and labelled records on the output, in the chosen
// format and line end.
class Printer
{
public:
    Printer(const Options &options, Output &out) : options_(options), out_(out) {}

    void putHeader()
    {
        if (options_.format == Format::Tsv && !options_.count)
            putLine(TsvHeader);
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
        if (options_.format == Format::Tsv)
            AppendWritten(writtenWord_, 2 * word.size(), [&](char *out) { return AppendTsvField(out, word); });
        else if (options_.format == Format::Jsonl)
            AppendWritten(writtenWord_, 6 * word.size() + 2, [&](char *out) { return AppendJsonString(out, word); });
        wordAsIs_ = AsIs(word);
    }

    // An entry of the word begun.
    void putEntry(const typonaut::Entry<char> &entry)
    {
        if (options_.format != Format::Lines) {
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

    void putRecord(const Record &record, const Written *written = nullptr)
    {
        const std::string_view end = lineEnd();
        if (char *at = out_.reserve(RecordBound(options_.format, record, written) + end.size())) {
            out_.commit(Put(AppendRecord(at, options_.format, record, written), end));
            return;
        }
        record_.clear();
        AppendRecord(record_, options_.format, record, written);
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
    std::string_view lineEnd() const { return options_.crlf ? "\r\n" : std::string_view("\n", 1); }

private:
    // Written as it is in the format, byte by byte: in JSON only printable
    // ASCII, as an edit of other bytes (--bytes) can make what is no UTF-8.
    bool AsIs(std::string_view text) const
    {
        const auto special = options_.format == Format::Tsv ? TsvSpecial : JsonSpecial;
        // A letter is mostly one byte.
        return text.size() == 1 ? !special(static_cast<unsigned char>(text[0])) : NoneOf(text, special);
    }

    const Options &options_;
    Output &out_;
    std::string_view word_;
    std::string writtenWord_;
    bool wordAsIs_ = false;
    std::vector<char> entryText_;
    std::string record_; // reused from one record to the next
};

// The alphabet given, in the words' encoding: one byte a character with
// --bytes.
typonaut::Letters<char> GivenLetters(const Options &options)
{
    if (!options.alphabet)
        return {};
    return options.bytes ? typonaut::ByteLetters(*options.alphabet) : typonaut::Utf8Letters(*options.alphabet);
}

std::size_t AlphabetSize(const Options &options)
{
    return options.alphabet ? options.alphabet->size() : typonaut::DefaultLetters;
}

using WordForm = typonaut::Names::WordForm;

class Lister
{
public:
    // `names` when words are listed in their compared form.
    Lister(const Options &options, Output &out, const typonaut::Names *names)
        : options_(options), out_(out), printer_(options, out), names_(names), given_(GivenLetters(options)),
          letters_(options.alphabet ? given_ : typonaut::Letters<char>::AToZ())
    {
        printer_.putHeader();
    }

    // Writes the list (or its size) of one word given as bytes; no output
    // when it cannot be listed.
    WordForm list(std::string_view word)
    {
        typonaut::DomainParts parts{word, {}};
        if (names_) {
            if (const WordForm form = names_->wordForm(word, compared_, parts); form != WordForm::Ok)
                return form;
        }
        // A domain's entries are filtered, so they must be counted.
        if (options_.count && !options_.unique && !options_.compare.domain)
            return count(parts.base);
        if (plainLines() && parts.base.size() <= typonaut::ShortUnits<char> && (options_.bytes || IsAscii(parts.base))) {
            // No positions to find, and nothing to allocate.
            typonaut::SpellShortList(parts.base, printer_.lineEnd(), OutputRoom{out_}, letters_);
            return WordForm::Ok;
        }
        if (options_.bytes || IsAscii(parts.base)) {
            oneUnitEach_.assign(parts.base);
            emit(word, oneUnitEach_, parts.suffix);
            return WordForm::Ok;
        }
        const auto positioned = typonaut::Utf8Word(parts.base);
        if (!positioned)
            return WordForm::NotUtf8;
        emit(word, *positioned, parts.suffix);
        return WordForm::Ok;
    }

private:
    // Each entry on a line of its own, as it is.
    bool plainLines() const
    {
        return !options_.unique && !options_.count && !options_.compare.domain && options_.format == Format::Lines;
    }

    static bool IsAscii(std::string_view text)
    {
        unsigned char any = 0;
        for (char c : text)
            any |= static_cast<unsigned char>(c);
        return any < 0x80;
    }

    // Room in the output for SpellShortList, until a reader went away.
    struct OutputRoom {
        Output &out;
        char *reserve(std::size_t size) { return out.ok() ? out.reserve(size) : nullptr; }
        void commit(char *end) { out.commit(end); }
    };

    // From the word's length alone: no list is made.
    WordForm count(std::string_view word)
    {
        const auto n = options_.bytes ? word.size() : typonaut::Utf8Length(word);
        if (!n)
            return WordForm::NotUtf8;
        const auto spaces = std::size_t(std::count(word.begin(), word.end(), ' '));
        printer_.putLine(typonaut::MisspellListSizeText(*n, spaces, letters_.size()));
        return WordForm::Ok;
    }

    void emit(std::string_view given, const typonaut::PositionedWord<char> &word, std::string_view suffix)
    {
        if (plainLines())
            return emitAll(word);
        if (options_.unique && !options_.count && !options_.compare.domain && options_.format == Format::Lines)
            return emitFirsts(word);
        if (options_.count && options_.unique && !options_.compare.domain) {
            // From the word: the list has of the order of n^2 entries.
            printer_.putLine(std::to_string(typonaut::CountFirstOccurrences(word, letters_).total()));
            return;
        }
        if (!options_.count)
            printer_.beginWord(given);
        std::optional<typonaut::FirstOccurrences<char>> firsts;
        if (options_.unique)
            firsts.emplace(word, letters_);
        std::size_t size = 0;
        typonaut::StreamMisspellEntries(
            word,
            [&](const typonaut::Entry<char> &entry) {
                if (firsts && !firsts->isFirst(entry.origin()))
                    return true;
                if (options_.compare.domain)
                    return putDomainEntry(entry, suffix, size);
                ++size;
                if (!options_.count)
                    printer_.putEntry(entry);
                return out_.ok();
            },
            letters_);
        if (options_.count)
            printer_.putLine(std::to_string(size));
    }

    // The common case, in loops of its own with all inlined: an entry of a
    // short word costs less than a call.
    [[gnu::flatten]] void emitAll(const typonaut::PositionedWord<char> &word)
    {
        typonaut::StreamMisspellEntries(
            word,
            [&](const typonaut::Entry<char> &entry) {
                printer_.putLineEntry(entry);
                return out_.ok();
            },
            letters_);
    }

    // So is --unique: in each series' loop the rule for it folds away.
    [[gnu::flatten]] void emitFirsts(const typonaut::PositionedWord<char> &word)
    {
        const typonaut::FirstOccurrences<char> firsts(word, letters_);
        typonaut::StreamMisspellEntries(
            word,
            [&](const typonaut::Entry<char> &entry) {
                if (!firsts.isFirst(entry.origin()))
                    return true;
                printer_.putLineEntry(entry);
                return out_.ok();
            },
            letters_);
    }

    // An entry of a domain's base, with the domain's suffix, when that
    // could be a host name, and one that a match would read as it is.
    bool putDomainEntry(const typonaut::Entry<char> &entry, std::string_view suffix, std::size_t &size)
    {
        text_.clear();
        entry.appendTo(text_);
        if (!typonaut::IsHostPart(text_))
            return true;
        text_ += '.';
        text_ += suffix;
        if (!names_->readsAsDomain(text_, suffix))
            return true;
        ++size;
        if (options_.count)
            return true;
        if (options_.format == Format::Lines)
            printer_.putLine(text_);
        else
            printer_.putWordRecord({.entry = text_, .origin = entry.origin(), .letter = entry.letter(), .suffix = suffix});
        return out_.ok();
    }

    const Options &options_;
    Output &out_;
    Printer printer_;
    const typonaut::Names *names_;
    const typonaut::Letters<char> given_;
    const typonaut::Letters<char> &letters_;
    std::string compared_, text_;
    typonaut::PositionedWord<char> oneUnitEach_; // the word of bytes or ASCII, reused
};

// Hands the bytes read from `fd` to `take` in pieces, each a line without
// its line break or a part of one: `ends` marks a line's last piece, also
// at the end of the input. `take` returns false to stop. Returns 0, or
// the error that stopped the reading (after the line that it cut short).
// Not getline: it grows a line without bound, and takes a line that does
// not fit in memory for the end of the input. `idle` is called before a
// read that would wait (a pipe or terminal with nothing in it yet).
template <typename Take, typename Idle>
int ReadPieces(int fd, Take &&take, Idle &&idle)
{
    char block[1 << 16];
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 0) == 0)
            idle();
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : 0;
            take(std::string_view(), true);
            return error;
        }
        std::string_view rest(block, std::size_t(n));
        for (std::size_t at; (at = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(at + 1)) {
            if (!take(rest.substr(0, at), true))
                return 0;
        }
        if (!rest.empty() && !take(rest, false))
            return 0;
    }
}

// Why the reading of lines stopped before the end of the input, if it did.
struct LinesEnd {
    int error = 0;           // a read error
    std::size_t tooLong = 0; // or the number of a line longer than MaxLine
};

// Hands each line of `fd` to `take`, without its line break and a CR
// before it, skipping blank lines. `take` returns false to stop; `idle`
// as for ReadPieces.
template <typename Take, typename Idle>
LinesEnd ForEachLine(int fd, Take &&take, Idle &&idle)
{
    std::string held; // a line that spans blocks
    std::size_t number = 1;
    LinesEnd end;
    end.error = ReadPieces(fd, [&](std::string_view piece, bool ends) {
        // One byte over may still be the CR before the line break.
        if (held.size() + piece.size() > MaxLine + 1) {
            end.tooLong = number;
            return false;
        }
        if (!ends) {
            held.append(piece);
            return true;
        }
        std::string_view line = piece;
        if (!held.empty())
            line = held.append(piece);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.size() > MaxLine) {
            end.tooLong = number;
            return false;
        }
        const bool going = line.empty() || take(line, number);
        held.clear();
        ++number;
        return going;
    }, idle);
    return end;
}

template <typename Take>
LinesEnd ForEachLine(int fd, Take &&take)
{
    return ForEachLine(fd, take, [] {});
}

// The positions and spaces of a line that comes in pieces, in constant
// memory: the start of a UTF-8 character cut by the end of a piece waits
// for the rest, and a CR at the end of a piece for what follows it.
class LineMeasure
{
public:
    explicit LineMeasure(bool bytes) : bytes_(bytes) {}

    // `ends` for the line's last piece: a CR before the line break is not
    // part of the line.
    void add(std::string_view piece, bool ends)
    {
        if (cr_ && !piece.empty()) {
            cr_ = false;
            take("\r");
        }
        if (!piece.empty() && piece.back() == '\r') {
            piece.remove_suffix(1);
            cr_ = true;
        }
        take(piece);
        if (ends)
            cr_ = false;
    }
    bool blank() const { return size_ == 0; }
    bool valid() const { return valid_ && held_ == 0; }
    std::size_t positions() const { return positions_; }
    std::size_t spaces() const { return spaces_; }
    void clear() { *this = LineMeasure(bytes_); }

private:
    void take(std::string_view piece)
    {
        size_ += piece.size();
        spaces_ += std::size_t(std::count(piece.begin(), piece.end(), ' '));
        if (bytes_) {
            positions_ += piece.size();
            return;
        }
        if (!valid_)
            return;
        std::size_t i = 0;
        if (held_ != 0) {
            char joined[LongestSequence];
            std::copy(start_, start_ + held_, joined);
            const std::size_t more = std::min(LongestSequence - held_, piece.size());
            std::copy(piece.begin(), piece.begin() + std::ptrdiff_t(more), joined + held_);
            const std::size_t length = typonaut::Utf8SequenceLength(std::string_view(joined, held_ + more));
            if (length == 0) {
                // Four bytes decide; fewer mean that this piece was all of them.
                held_ += more;
                valid_ = held_ < LongestSequence;
                if (valid_)
                    std::copy(joined, joined + held_, start_);
                return;
            }
            i = length - held_;
            held_ = 0;
            ++positions_;
        }
        while (i < piece.size()) {
            const std::size_t length = static_cast<unsigned char>(piece[i]) < 0x80
                                           ? 1
                                           : typonaut::Utf8SequenceLength(piece.substr(i));
            if (length == 0) {
                held_ = piece.size() - i;
                valid_ = held_ < LongestSequence;
                if (valid_)
                    std::copy(piece.begin() + std::ptrdiff_t(i), piece.end(), start_);
                return;
            }
            i += length;
            ++positions_;
        }
    }

    static constexpr std::size_t LongestSequence = 4;

    bool bytes_;
    std::size_t size_ = 0, positions_ = 0, spaces_ = 0;
    bool valid_ = true;
    char start_[LongestSequence - 1] = {}; // a character cut by a piece's end
    std::size_t held_ = 0;
    bool cr_ = false;
};

// A name quoted for a message, as coreutils does: in apostrophes, with a
// backslash before an apostrophe or backslash, control characters escaped.
std::string Quoted(std::string_view text)
{
    std::string quoted = "'";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\'' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (c == '\n') {
            quoted += "\\n";
        } else if (c == '\t') {
            quoted += "\\t";
        } else if (c == '\r') {
            quoted += "\\r";
        } else if (byte < 0x20 || byte == 0x7F) {
            const char octal[] = {'\\', char('0' + (byte >> 6)), char('0' + (byte >> 3 & 7)), char('0' + (byte & 7))};
            quoted.append(octal, sizeof octal);
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

// Why a word could not be listed or protected.
std::string Problem(WordForm form, std::string_view word)
{
    switch (form) {
    case WordForm::NotDomain:
        return Quoted(word) + " is not a domain name";
    case WordForm::OnlySuffix:
        return Quoted(word) + " is a public suffix, not a domain under one";
    case WordForm::NotUtf8:
    case WordForm::Ok:
        break;
    }
    return NotUtf8;
}

constexpr unsigned MaxJobs = 1024;

constexpr const char *TryHelp = "Try 'typonaut-cli --help' for more information.\n";

// Failures that do not stop the run: each is reported after the output
// that came before it, and the run then ends with status 1.
class Failures
{
public:
    explicit Failures(Output &out) : out_(out) {}

    void operator()(const std::string &where, const std::string &what)
    {
        out_.flush();
        std::fprintf(stderr, "typonaut-cli: %s: %s\n", where.c_str(), what.c_str());
        status_ = 1;
    }
    // Why the reading of lines stopped early, if it did: `lines` is how
    // their numbers are given ("line", "FILE: line"), `input` how the
    // input is named when it cannot be read.
    void operator()(const LinesEnd &end, const std::string &lines, const std::string &input)
    {
        if (end.tooLong != 0)
            (*this)(lines + " " + std::to_string(end.tooLong), "longer than " + std::to_string(MaxLine) + " bytes");
        else if (end.error != 0 && out_.ok())
            (*this)("cannot read " + input, std::strerror(end.error));
    }
    int status() const { return status_; }

private:
    Output &out_;
    int status_ = 0;
};

// Ends a run whose output went through `out`: status 1 when writing failed.
int Finish(Output &out, int status)
{
    out.flush();
    if (out.error() != 0) {
        std::fprintf(stderr, "typonaut-cli: cannot write output: %s\n", std::strerror(out.error()));
        return 1;
    }
    return status;
}

// --count of standard input: a line's size follows from its length, so
// each line is measured as it goes by, and one of any length takes no
// memory, as in wc. Returns 0, or the error that stopped the reading.
int CountLines(const Options &options, Output &out, Failures &fail)
{
    Printer printer(options, out);
    LineMeasure line(options.bytes);
    std::size_t number = 1;
    return ReadPieces(STDIN_FILENO, [&](std::string_view piece, bool ends) {
        line.add(piece, ends);
        if (!ends)
            return true;
        if (!line.blank() && !line.valid())
            fail("line " + std::to_string(number), NotUtf8);
        else if (!line.blank())
            printer.putLine(typonaut::MisspellListSizeText(line.positions(), line.spaces(), AlphabetSize(options)));
        line.clear();
        ++number;
        return out.ok();
    }, [&] { out.flush(); });
}

// What a name gives under --match: the name, or its records, each line
// with its line end.
class MatchWriter
{
public:
    MatchWriter(const Options &options, const std::deque<std::string> &words) : options_(options), words_(words) {}

    // Appends to `text` what `name` gives; returns the names or records
    // that it counts for.
    std::size_t append(std::string &text, std::string_view name, const std::vector<typonaut::NameMatch> &matches)
    {
        const std::string_view lineEnd = options_.crlf ? "\r\n" : "\n";
        if (options_.format == Format::Lines) {
            if (!matches.empty() && !options_.count)
                (text += name) += lineEnd;
            return matches.empty() ? 0 : 1;
        }
        if (options_.count)
            return matches.size();
        for (const typonaut::NameMatch &match : matches) {
            entry_ = match.part;
            if (options_.compare.domain)
                (entry_ += '.') += match.suffix;
            // The letter as the name holds it.
            letter_.clear();
            if (match.origin.letter != 0 && options_.bytes)
                letter_ += char(static_cast<unsigned char>(match.origin.letter));
            else if (match.origin.letter != 0)
                typonaut::AppendUtf8(match.origin.letter, letter_);
            std::optional<typonaut::Reason> other;
            if (match.reason != typonaut::Reason::Edit)
                other = match.reason;
            std::optional<std::string_view> suffix;
            if (options_.compare.domain)
                suffix = match.suffix;
            AppendRecord(text, options_.format,
                         {.word = words_[match.word],
                          .entry = entry_,
                          .other = other,
                          .origin = match.origin,
                          .letter = letter_,
                          .name = name,
                          .suffix = suffix});
            text += lineEnd;
        }
        return matches.size();
    }

private:
    const Options &options_;
    const std::deque<std::string> &words_;
    std::string entry_, letter_;
};

// Names matched by several threads, a batch each, and what they give
// written in the order the names came: byte for byte what one thread
// writes. The batches in hand are bounded, so memory does not grow with
// the names.
class ParallelMatch
{
public:
    ParallelMatch(const Options &options, const std::deque<std::string> &words, const typonaut::NameMatcher &matcher,
                  Output &out, Failures &fail)
        : options_(options), words_(words), matcher_(matcher), out_(out), fail_(fail)
    {
        // As many as the system lets us start (a limit on the address
        // space allows few stacks).
        try {
            for (unsigned i = 0; i < options.jobs; ++i)
                workers_.emplace_back([this] { work(); });
        } catch (const std::system_error &) {
        }
    }
    ~ParallelMatch()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        workReady_.notify_all();
        for (std::thread &worker : workers_)
            worker.join();
    }

    // False when no thread could be started.
    bool running() const { return !workers_.empty(); }

    // Whole lines, each with its line break, that follow those added
    // before; the workers split and count them.
    void add(std::string lines)
    {
        auto batch = std::make_unique<Batch>();
        batch->lines = std::move(lines);
        send(std::move(batch));
    }

    // Writes the batches done so far, in order; whether any are left.
    bool writeReady()
    {
        std::unique_lock lock(mutex_);
        writeDone(lock);
        return !inHand_.empty();
    }

    // The lines of all that was added, once it is written.
    std::size_t linesWritten() const { return nextNumber_ - 1; }

    // Writes all that was added; returns the names or records counted so
    // far.
    std::size_t finish()
    {
        std::unique_lock lock(mutex_);
        while (!inHand_.empty()) {
            batchDone_.wait(lock, [&] { return inHand_.front()->done; });
            writeDone(lock);
        }
        return records_;
    }

private:
    struct Batch {
        std::string lines;
        std::size_t count = 0; // of the lines
        bool taken = false, done = false;
        // What the names give, and the places in it where a name that was
        // not text is reported, with its line among the batch's.
        std::string text;
        std::vector<std::pair<std::size_t, std::size_t>> notText;
        std::size_t records = 0;
        std::exception_ptr failed; // memory that ran out, thrown again here
    };

    void send(std::unique_ptr<Batch> batch)
    {
        std::unique_lock lock(mutex_);
        inHand_.push_back(std::move(batch));
        workReady_.notify_one();
        writeDone(lock);
        // Each worker busy and as many batches again waiting.
        while (inHand_.size() > 2 * workers_.size()) {
            batchDone_.wait(lock, [&] { return inHand_.front()->done; });
            writeDone(lock);
        }
    }

    // Writes the batches at the front that are done, without the lock.
    void writeDone(std::unique_lock<std::mutex> &lock)
    {
        while (!inHand_.empty() && inHand_.front()->done) {
            std::unique_ptr<Batch> batch = std::move(inHand_.front());
            inHand_.pop_front();
            lock.unlock();
            write(*batch);
            lock.lock();
        }
    }

    void write(const Batch &batch)
    {
        if (batch.failed)
            std::rethrow_exception(batch.failed);
        records_ += batch.records;
        std::size_t at = 0;
        for (const auto &[place, line] : batch.notText) {
            out_.put(std::string_view(batch.text).substr(at, place - at));
            fail_("line " + std::to_string(nextNumber_ + line), NotUtf8);
            at = place;
        }
        out_.put(std::string_view(batch.text).substr(at));
        nextNumber_ += batch.count;
    }

    void work()
    {
        typonaut::NameMatcher::Scratch scratch;
        MatchWriter writer(options_, words_);
        std::vector<typonaut::NameMatch> matches;
        std::unique_lock lock(mutex_);
        for (;;) {
            Batch *batch = nullptr;
            workReady_.wait(lock, [&] {
                for (const auto &waiting : inHand_) {
                    if (!waiting->taken)
                        return (batch = waiting.get()) != nullptr;
                }
                return stopping_;
            });
            if (!batch)
                return;
            batch->taken = true;
            lock.unlock();
            try {
                std::string_view rest = batch->lines;
                for (; !rest.empty(); ++batch->count) {
                    const std::size_t end = rest.find('\n');
                    std::string_view name = rest.substr(0, end);
                    rest.remove_prefix(end + 1);
                    if (!name.empty() && name.back() == '\r')
                        name.remove_suffix(1);
                    if (name.empty())
                        continue;
                    if (matcher_.match(name, scratch, matches))
                        batch->records += writer.append(batch->text, name, matches);
                    else
                        batch->notText.emplace_back(batch->text.size(), batch->count);
                }
            } catch (...) {
                batch->failed = std::current_exception();
            }
            lock.lock();
            batch->done = true;
            batchDone_.notify_all();
        }
    }

    const Options &options_;
    const std::deque<std::string> &words_;
    const typonaut::NameMatcher &matcher_;
    Output &out_;
    Failures &fail_;
    std::size_t records_ = 0;
    std::size_t nextNumber_ = 1; // of the first line not yet written
    std::mutex mutex_;
    std::condition_variable workReady_, batchDone_;
    std::deque<std::unique_ptr<Batch>> inHand_; // in input order
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

// Reads `fd` for `parallel` in blocks of whole lines, as ForEachLine reads
// lines (the same line numbers, the same end for a line that is too long
// or a read that fails), without handling each line: the workers split
// them. What was read is handed on before a read that would wait.
LinesEnd ReadLineBlocks(int fd, ParallelMatch &parallel, Output &out)
{
    constexpr std::size_t Piece = 1 << 16, Batch = 1 << 18;
    std::string block;
    std::size_t lineEnd = 0; // bytes of whole lines in the block
    const auto send = [&] {
        if (lineEnd == 0)
            return;
        std::string rest = block.substr(lineEnd);
        block.resize(lineEnd);
        parallel.add(std::move(block));
        block = std::move(rest);
        lineEnd = 0;
    };
    // The number of the line being read, which follows those before it,
    // counted by the workers.
    const auto tooLong = [&] {
        block.resize(lineEnd);
        send();
        parallel.finish();
        return parallel.linesWritten() + 1;
    };
    LinesEnd end;
    for (bool going = true; going && out.ok();) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 0) == 0) {
            // The workers go on while the input is looked at again: a feed
            // that only paused is read on at once.
            send();
            while (parallel.writeReady() && out.ok()) {
                out.flush();
                if (::poll(&ready, 1, 1) != 0)
                    break;
            }
            out.flush();
        }
        const std::size_t before = block.size();
        block.resize(before + Piece);
        const ssize_t n = ::read(fd, block.data() + before, Piece);
        if (n < 0 && errno == EINTR) {
            block.resize(before);
            continue;
        }
        if (n <= 0) {
            end.error = n < 0 ? errno : 0;
            block.resize(before);
            // A last line without its line break, or one a failed read cut.
            if (block.size() > lineEnd)
                block += '\n';
            going = false;
        } else {
            block.resize(before + std::size_t(n));
        }
        // Only a line that began before this piece can be too long.
        const char *piece = block.data() + before;
        const std::size_t size = block.size() - before;
        if (const void *first = std::memchr(piece, '\n', size)) {
            const std::size_t at = std::size_t(static_cast<const char *>(first) - block.data());
            std::size_t length = at - lineEnd;
            if (length > 0 && block[at - 1] == '\r')
                --length;
            if (length > MaxLine) {
                end.tooLong = tooLong();
                return end;
            }
            lineEnd = std::size_t(static_cast<const char *>(memrchr(piece, '\n', size)) - block.data()) + 1;
        } else if (block.size() - lineEnd > MaxLine + 1) {
            end.tooLong = tooLong();
            return end;
        }
        if (lineEnd >= Batch || !going)
            send();
    }
    send();
    return end;
}

// --match: the names on standard input that are entries of the list of a
// protected word, given as arguments or a line each in files.
int RunMatch(const Options &options, Output &out, const typonaut::Names &names)
{
    Failures fail(out);
    // A deque, so that the views of `seen` stay put.
    std::deque<std::string> words;
    std::unordered_set<std::string_view> seen;
    typonaut::NameMatcher::Words protectedWords(
        names, options.alphabet ? typonaut::PackedLetters(*options.alphabet, options.bytes) : typonaut::PackedLetters(),
        options.bytes);
    const auto addWord = [&](std::string_view word, const std::string &where) {
        if (seen.contains(word))
            return;
        if (const WordForm form = protectedWords.add(word); form != WordForm::Ok)
            return fail(where, Problem(form, word));
        seen.emplace(words.emplace_back(word));
    };
    std::size_t arguments = 0;
    for (const Options::Given &given : options.given) {
        if (!given.file) {
            const std::string where = "argument " + std::to_string(++arguments);
            if (given.text.empty())
                fail(where, "empty word: you must enter word");
            else
                addWord(given.text, where);
            continue;
        }
        const std::string path(given.text);
        const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (file < 0) {
            const int error = errno;
            fail("cannot read " + Quoted(path), std::strerror(error));
            continue;
        }
        const LinesEnd end = ForEachLine(file, [&](std::string_view line, std::size_t number) {
            addWord(line, path + ": line " + std::to_string(number));
            return true;
        });
        ::close(file);
        fail(end, path + ": line", Quoted(path));
    }
    std::unordered_set<std::string_view>().swap(seen);
    typonaut::NameMatcher matcher(std::move(protectedWords));

    Printer printer(options, out);
    printer.putHeader();
    std::size_t records = 0;
    LinesEnd end;
    std::optional<ParallelMatch> parallel;
    if (options.jobs > 1)
        parallel.emplace(options, words, matcher, out, fail);
    if (!parallel || !parallel->running()) {
        MatchWriter writer(options, words);
        std::vector<typonaut::NameMatch> matches;
        std::string text;
        end = ForEachLine(
            STDIN_FILENO,
            [&](std::string_view name, std::size_t number) {
                if (!matcher.match(name, matches)) {
                    fail("line " + std::to_string(number), NotUtf8);
                    return out.ok();
                }
                text.clear();
                records += writer.append(text, name, matches);
                out.put(text);
                return out.ok();
            },
            [&] { out.flush(); });
    } else {
        end = ReadLineBlocks(STDIN_FILENO, *parallel, out);
        records = parallel->finish();
    }
    parallel.reset();
    fail(end, "line", "standard input");
    if (options.count)
        printer.putLine(std::to_string(records));
    return Finish(out, fail.status());
}

// The cores this process may run on, which taskset and containers limit.
unsigned UsableCores()
{
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) != 0)
        return 1;
    return unsigned(std::max(1, CPU_COUNT(&cores)));
}

int Run(int argc, char *argv[])
{
    enum { Crlf = 256, FormatOption, Idn, Domain, Confusables };
    static const option longOptions[] = {
        {"alphabet", required_argument, nullptr, 'a'},
        {"bytes", no_argument, nullptr, 'b'},      {"count", no_argument, nullptr, 'c'},
        {"crlf", no_argument, nullptr, Crlf},      {"format", required_argument, nullptr, FormatOption},
        {"ignore-case", no_argument, nullptr, 'i'}, {"idn", no_argument, nullptr, Idn},
        {"domain", no_argument, nullptr, Domain},  {"confusables", no_argument, nullptr, Confusables},
        {"jobs", required_argument, nullptr, 'j'},
        {"match", no_argument, nullptr, 'm'},      {"match-file", required_argument, nullptr, 'f'},
        {"unique", no_argument, nullptr, 'u'},     {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},    {nullptr, 0, nullptr, 0},
    };
    // getopt's own messages then name the program as the user knows it.
    argv[0] = const_cast<char *>("typonaut-cli");

    Options options;
    Output out;
    // '-': operands come in place, as 1, so that words and files keep
    // their order. With POSIXLY_CORRECT the first ends the options, as
    // getopt would have it.
    const bool posixlyCorrect = std::getenv("POSIXLY_CORRECT") != nullptr;
    for (int option; (option = getopt_long(argc, argv, "-a:bcf:ij:muhV", longOptions, nullptr)) != -1;) {
        if (option == 1 && posixlyCorrect) {
            --optind;
            break;
        }
        switch (option) {
        case 1:
            options.given.push_back({optarg});
            break;
        case 'a': {
            std::string why;
            options.alphabet = typonaut::ParseAlphabet(optarg, why);
            if (!options.alphabet) {
                std::fprintf(stderr, "typonaut-cli: invalid alphabet %s: %s\n", Quoted(optarg).c_str(), why.c_str());
                std::fputs(TryHelp, stderr);
                return 2;
            }
            break;
        }
        case 'b':
            options.bytes = true;
            break;
        case 'c':
            options.count = true;
            break;
        case Crlf:
            options.crlf = true;
            break;
        case FormatOption:
            if (std::strcmp(optarg, "lines") == 0) {
                options.format = Format::Lines;
            } else if (std::strcmp(optarg, "tsv") == 0) {
                options.format = Format::Tsv;
            } else if (std::strcmp(optarg, "jsonl") == 0) {
                options.format = Format::Jsonl;
            } else {
                std::fprintf(stderr, "typonaut-cli: invalid format '%s': choose lines, tsv or jsonl\n", optarg);
                std::fputs(TryHelp, stderr);
                return 2;
            }
            break;
        case 'i':
            options.compare.ignoreCase = true;
            break;
        case Idn:
            options.compare.idn = true;
            break;
        case Domain:
            options.compare.domain = true;
            break;
        case Confusables:
            options.compare.confusables = true;
            break;
        case 'j': {
            char *end = nullptr;
            errno = 0;
            const unsigned long jobs = std::strtoul(optarg, &end, 10);
            if (errno != 0 || end == optarg || *end != 0 || optarg[0] == '-' || jobs == 0 || jobs > MaxJobs) {
                std::fprintf(stderr, "typonaut-cli: invalid number of jobs %s: give 1 to %u\n", Quoted(optarg).c_str(),
                             MaxJobs);
                std::fputs(TryHelp, stderr);
                return 2;
            }
            options.jobs = unsigned(jobs);
            break;
        }
        case 'm':
            options.match = true;
            break;
        case 'f':
            options.given.push_back({optarg, true});
            options.matchFile = true;
            break;
        case 'u':
            options.unique = true;
            break;
        case 'h':
            out.put(Help);
            return Finish(out, 0);
        case 'V':
            out.put(Version);
            return Finish(out, 0);
        default:
            std::fputs(TryHelp, stderr);
            return 2;
        }
    }

    if (options.jobs == 0)
        options.jobs = UsableCores();

    // What follows "--" (or, with POSIXLY_CORRECT, the first operand).
    for (int i = optind; i < argc; ++i)
        options.given.push_back({argv[i]});

    if (options.bytes && options.alphabet) {
        const auto wide = std::find_if(options.alphabet->begin(), options.alphabet->end(),
                                       [](char32_t c) { return c > 0xFF; });
        if (wide != options.alphabet->end()) {
            std::string character;
            typonaut::AppendUtf8(*wide, character);
            std::fprintf(stderr,
                         "typonaut-cli: --bytes puts in a byte a letter: the alphabet's '%s' is above U+00FF\n",
                         character.c_str());
            std::fputs(TryHelp, stderr);
            return 2;
        }
    }

    if (options.bytes && options.compare.any()) {
        std::fputs("typonaut-cli: --ignore-case, --idn, --domain and --confusables compare text, not --bytes\n",
                   stderr);
        std::fputs(TryHelp, stderr);
        return 2;
    }
    if (options.compare.confusables && !options.match && !options.matchFile) {
        std::fputs("typonaut-cli: --confusables applies to --match and --match-file\n", stderr);
        std::fputs(TryHelp, stderr);
        return 2;
    }
    // A host name's characters, and the dot that makes a subdomain.
    if (options.compare.domain && !options.alphabet)
        options.alphabet = U"abcdefghijklmnopqrstuvwxyz0123456789-.";
    std::optional<typonaut::Names> names;
    try {
        names.emplace(options.compare);
    } catch (const std::runtime_error &error) {
        std::fprintf(stderr, "typonaut-cli: %s\n", error.what());
        return 1;
    }

    if (options.match || options.matchFile) {
        if (options.match && options.given.empty()) {
            std::fputs("typonaut-cli: --match needs a WORD\n", stderr);
            std::fputs(TryHelp, stderr);
            return 2;
        }
        const auto word = std::find_if(options.given.begin(), options.given.end(),
                                       [](const Options::Given &given) { return !given.file; });
        if (!options.match && word != options.given.end()) {
            std::fprintf(stderr, "typonaut-cli: extra operand %s\n", Quoted(word->text).c_str());
            std::fputs(TryHelp, stderr);
            return 2;
        }
        // Names are written in input order, each time they come: dropping
        // repeated ones would hold every name seen.
        if (options.unique) {
            std::fputs("typonaut-cli: --unique does not apply to --match or --match-file\n", stderr);
            std::fputs(TryHelp, stderr);
            return 2;
        }
        return RunMatch(options, out, *names);
    }

    Lister lister(options, out, options.compare.any() ? &*names : nullptr);
    Failures fail(out);

    if (!options.given.empty()) {
        for (std::size_t i = 0; i < options.given.size() && out.ok(); ++i) {
            const std::string where = "argument " + std::to_string(i + 1);
            const std::string_view word = options.given[i].text;
            if (word.empty())
                fail(where, "empty word: you must enter word");
            else if (const WordForm form = lister.list(word); form != WordForm::Ok)
                fail(where, Problem(form, word));
        }
        return Finish(out, fail.status());
    }

    const auto listLine = [&](std::string_view line, std::size_t number) {
        if (const WordForm form = lister.list(line); form != WordForm::Ok)
            fail("line " + std::to_string(number), Problem(form, line));
        return out.ok();
    };
    LinesEnd end;
    // Compared forms are made of whole lines.
    if (options.count && !options.unique && !options.compare.any())
        end.error = CountLines(options, out, fail);
    else
        end = ForEachLine(STDIN_FILENO, listLine, [&] { out.flush(); });
    fail(end, "line", "standard input");
    return Finish(out, fail.status());
}

} // namespace

int main(int argc, char *argv[])
{
    // A reader that stops early (`| head`) ends the run quietly.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc &) {
        std::fputs("typonaut-cli: out of memory\n", stderr);
        return 1;
    }
}
