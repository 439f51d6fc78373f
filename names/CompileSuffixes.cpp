// Compiles the Public Suffix List into C++ data (SuffixData.h), at build
// time: the rules as libpsl loads them from the text, so that a look-up
// in them answers as psl_unregistrable_domain does there, and the ends
// of rules that PublicSuffixes uses to cut names short.
//   CompileSuffixes LIST OUT.cpp

#include "Hash.h"
#include "IcuText.h"
#include "SuffixData.h"

#include <idn2.h>
#include <unicode/uidna.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace typonaut;

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// `text` is a rule without its "!" or "*." mark, and `kinds` holds that mark as bits. `labels`
// fits in a byte because MakeEntry() caps the text below 127 bytes.
struct Entry {
    std::string text;
    std::uint8_t labels = 0, kinds = 0;
};

// libpsl's order; strcmp compares bytes as unsigned.
int Compare(const Entry &a, const Entry &b)
{
    // More labels sort first: for "a.b.c" against "com" the result is 1 - 3 = -2, so "a.b.c" comes
    // before.
    if (a.labels != b.labels)
        return b.labels - a.labels;
    // Among texts of as many labels the shorter comes first, so bytes are compared only at equal
    // length.
    if (a.text.size() != b.text.size())
        return int(a.text.size()) - int(b.text.size());
    return std::strcmp(a.text.c_str(), b.text.c_str());
}

// libpsl keeps rules of fewer than 127 bytes.
bool MakeEntry(std::string_view text, std::uint8_t kinds, Entry &entry)
{
    // The limit is checked for each text on its own, so a rule can be kept while its longer ACE
    // form is not. On false `entry` is left as it was.
    if (text.size() >= 127)
        return false;
    entry.text = text;
    entry.labels = std::uint8_t(1 + std::count(text.begin(), text.end(), '.'));
    entry.kinds = kinds;
    return true;
}

// The list as libpsl builds it from the text: a rule merges into one
// that a binary search finds while the list is not yet sorted, as
// libpsl's does, and each rule that is not ASCII is added again as ACE
// (after a merge too); then a stable sort, as glibc's qsort is.
class Loader
{
public:
    void line(std::string text)
    {
        std::size_t at = 0;
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n'))
            ++at;
        // A line that is blank or a comment adds nothing.
        if (at == text.size() || text.compare(at, 2, "//") == 0)
            return;
        // The rule ends at the first blank, so "com extra" is read as "com".
        std::size_t end = at;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\r' && text[end] != '\n'
               && text[end] != '\0')
            ++end;
        std::string_view rule(text.data() + at, end - at);
        std::uint8_t kinds = 0;
        if (rule.starts_with('!')) {
            rule.remove_prefix(1);
            kinds = suffixdata::Exception;
        } else if (rule.starts_with('*')) {
            // A star counts only as a whole first label: "*foo" is dropped, and so is "*" alone.
            if (!rule.starts_with("*."))
                return;
            rule.remove_prefix(2);
            // "*.ck" is kept as "ck" with both bits, so the wildcard also makes "ck" itself a
            // rule.
            kinds = suffixdata::Wildcard | suffixdata::Plain;
        } else {
            kinds = suffixdata::Plain;
        }
        Entry entry;
        if (!MakeEntry(rule, kinds, entry))
            return;
        // A miss does not prove that the text is absent, as the entries are still in the order of
        // the list. The same text can then get a second entry, so the order in which lines are fed
        // in affects the result.
        std::size_t index = find(entry);
        // "ck" followed by "*.ck", when found, leaves one entry that has the bits of both.
        if (index != npos)
            entries_[index].kinds |= kinds;
        else {
            index = entries_.size();
            entries_.push_back(entry);
        }
        addAce(entries_[index]);
    }

    // Sorts in place and returns a copy. It belongs after the last line(), because find() gives
    // other hits and misses once the order has changed.
    std::vector<Entry> sorted()
    {
        std::stable_sort(entries_.begin(), entries_.end(),
                         [](const Entry &a, const Entry &b) { return Compare(a, b) < 0; });
        return entries_;
    }

private:
    static constexpr std::size_t npos = std::size_t(-1);

    std::size_t find(const Entry &entry) const
    {
        // The indexes are signed so that `r` can be -1: with no entries the loop does not run and
        // the result is npos.
        for (long l = 0, r = long(entries_.size()) - 1; l <= r;) {
            const long m = (l + r) / 2;
            const int c = Compare(entry, entries_[std::size_t(m)]);
            if (c > 0)
                l = m + 1;
            else if (c < 0)
                r = m - 1;
            else
                return std::size_t(m);
        }
        return npos;
    }

    // Takes the bits merged so far and appends without calling find(), so a repeated rule that is
    // not ASCII gives repeated ACE entries.
    void addAce(const Entry &entry)
    {
        if (IsAscii(entry.text))
            return;
        char *ace = nullptr;
        // libidn2 allocates the result, which is copied and then released with idn2_free. When the
        // conversion fails, the rule stays in its own form only.
        if (idn2_lookup_u8(reinterpret_cast<const uint8_t *>(entry.text.c_str()), reinterpret_cast<uint8_t **>(&ace),
                           IDN2_TRANSITIONAL | IDN2_NFC_INPUT)
            != IDN2_OK)
            return;
        const std::string text = ace;
        idn2_free(ace);
        Entry added;
        // `entry` can refer to an element of `entries_`, which push_back may move; `added` is a
        // separate object, and `entry` must not be read after this.
        if (text != entry.text && MakeEntry(text, entry.kinds, added))
            entries_.push_back(added);
    }

    std::vector<Entry> entries_;
};

// Each end of a rule (the wildcard's and the exception's marks taken
// off), its labels that are not ASCII as they are and as their ACE form,
// in every mixture: a name can have either.
struct Ends {
    // One bit for each hash value modulo EndBitCount, which has to be a multiple of 64 for each
    // bit to have a word here.
    std::vector<std::uint64_t> bits = std::vector<std::uint64_t>(suffixdata::EndBitCount / 64);
    std::size_t mostLabels = 0, longest = 0;

    // Different ends can share a bit, so a clear bit proves that an end is absent, while a set bit
    // only says that it may be there. A reader of the bits has to hash with the same HashOf().
    void add(std::string_view end)
    {
        const std::size_t bit = HashOf(end) % suffixdata::EndBitCount;
        // Bit 130 is bit 2 of word 2.
        bits[bit / 64] |= std::uint64_t(1) << (bit % 64);
        // Both maxima cover each end added, ACE forms included: "co.uk" counts as 2 labels and 5
        // bytes.
        mostLabels = std::max<std::size_t>(mostLabels, std::count(end.begin(), end.end(), '.') + 1);
        longest = std::max(longest, end.size());
    }

    // Works from the last label to the first and adds the ends at each step: "a.b.c" adds "c",
    // "b.c" and "a.b.c".
    void addRule(std::string_view rule, const UIDNA *idna)
    {
        std::vector<std::string_view> labels;
        for (std::size_t begin = 0;;) {
            const std::size_t dot = rule.find('.', begin);
            labels.push_back(rule.substr(begin, dot == std::string_view::npos ? dot : dot - begin));
            if (dot == std::string_view::npos)
                break;
            begin = dot + 1;
        }
        // The one empty end gives the last label something to be put in front of; with no ends at
        // all the loops below would make none.
        std::vector<std::string> ends = {""}, longer;
        for (std::size_t i = labels.size(); i-- > 0;) {
            std::string ace;
            if (!IsAscii(labels[i])) {
                UIDNAInfo info = UIDNA_INFO_INITIALIZER;
                typonaut::icu::IntoString(ace, labels[i].size() * 4 + 8, [&](char *dest, int32_t capacity, UErrorCode *status) {
                    return uidna_labelToASCII_UTF8(idna, labels[i].data(), int32_t(labels[i].size()), dest, capacity,
                                                   &info, status);
                });
                // ICU reports a label that breaks the IDNA rules in `info`, not in `status`. Such
                // a label goes on in its own form only.
                if (info.errors != 0)
                    ace.clear();
            }
            longer.clear();
            const std::string_view forms[] = {labels[i], ace};
            // Each label with an ACE form doubles the ends: two such labels give 2 ends, then 4.
            for (std::size_t f = 0; f < (ace.empty() ? 1 : 2); ++f) {
                for (const std::string &end : ends)
                    longer.push_back(std::string(forms[f]) + (i + 1 == labels.size() ? "" : ".") + end);
            }
            ends.swap(longer);
            for (const std::string &end : ends)
                add(end);
        }
    }
};

void WriteText(std::FILE *out, const std::vector<Entry> &entries)
{
    std::fputs("const char Text[] =\n    \"", out);
    std::size_t column = 0;
    for (const Entry &entry : entries) {
        // The added NUL closes each text, and main() counts it in the offsets.
        for (const char c : entry.text + '\0') {
            const auto byte = static_cast<unsigned char>(c);
            // Quotes and backslashes would break the literal, and question marks could form
            // trigraphs. An octal escape takes at most three digits, so with all three written a
            // digit that follows stays a character of its own.
            if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\' && c != '?')
                std::fputc(c, out);
            else
                std::fprintf(out, "\\%03o", byte);
            // Counts bytes of the text, not characters written, so a break never falls inside an
            // escape. The compiler joins the pieces again.
            if (++column % 100 == 0)
                std::fputs("\"\n    \"", out);
        }
    }
    std::fputs("\";\n", out);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s LIST OUT.cpp\n", argv[0]);
        return 2;
    }
    std::FILE *list = std::fopen(argv[1], "r");
    if (!list) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    UErrorCode status = U_ZERO_ERROR;
    // Owns the handle from here on, so it is closed on each way out of main().
    const std::unique_ptr<UIDNA, void (*)(UIDNA *)> idna(uidna_openUTS46(typonaut::icu::IdnaOptions, &status), uidna_close);
    typonaut::icu::Check(status, "IDNA");
    Loader loader;
    Ends ends;
    // libpsl reads lines of up to 255 bytes, a longer one in pieces.
    char buffer[256];
    // A line of 300 bytes comes as 255 and then 45, and each piece is treated as a line of its
    // own.
    while (std::fgets(buffer, sizeof buffer, list)) {
        const std::string line(buffer, std::strlen(buffer));
        loader.line(line);
        std::string rule = line.substr(0, line.find_first_of(" \t\r\n"));
        if (rule.empty() || rule.starts_with("//"))
            continue;
        if (rule.starts_with('!'))
            rule.erase(0, 1);
        if (rule.starts_with("*."))
            rule.erase(0, 2);
        ends.addRule(rule, idna.get());
    }
    std::fclose(list);
    const std::vector<Entry> entries = loader.sorted();

    std::FILE *out = std::fopen(argv[2], "w");
    if (!out) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    std::fprintf(out, "// Made by CompileSuffixes from %s.\n#include \"SuffixData.h\"\n\n", argv[1]);
    std::fputs("namespace typonaut::suffixdata {\n\n", out);
    // The text and the table below have to be written from the same sorted entries, as the offsets
    // are counted again and not stored.
    WriteText(out, entries);
    std::fputs("const Rule Rules[] = {\n", out);
    std::size_t offset = 0;
    for (const Entry &entry : entries) {
        std::fprintf(out, "    {%zu, %zu, %u, %u},\n", offset, entry.text.size(), entry.labels, entry.kinds);
        // One more for the NUL: texts of 5 and 3 bytes start at 0 and 6, and the next one at 10.
        offset += entry.text.size() + 1;
    }
    std::fprintf(out, "};\nconst std::size_t RuleCount = %zu;\n", entries.size());
    std::fputs("const std::uint64_t EndBits[EndBitCount / 64] = {\n", out);
    for (std::size_t i = 0; i < ends.bits.size(); ++i)
        std::fprintf(out, "0x%llxu,%s", static_cast<unsigned long long>(ends.bits[i]), i % 8 == 7 ? "\n" : "");
    std::fprintf(out, "};\nconst std::size_t MostEndLabels = %zu, LongestEnd = %zu;\n\n", ends.mostLabels,
                 ends.longest);
    std::fputs("} // namespace typonaut::suffixdata\n", out);
    // fclose writes out what is still buffered, so a failure there, as on a full disk, makes the
    // exit code 1.
    return std::fclose(out) == 0 ? 0 : 1;
}
