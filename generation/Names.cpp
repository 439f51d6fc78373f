#include "Names.h"

#include "Encodings.h"

#include <libpsl.h>
#include <unicode/ucasemap.h>
#include <unicode/uidna.h>
#include <unicode/uspoof.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

// As text, not libpsl's compiled form of it, whose look-up takes names
// under the unknown top-level label "m" for names under "mm" (x.m is a
// public suffix there); and the rules say how far from its end a name can
// matter to its suffix.
#ifndef TYPONAUT_PUBLIC_SUFFIX_LIST
#define TYPONAUT_PUBLIC_SUFFIX_LIST "/usr/share/publicsuffix/public_suffix_list.dat"
#endif

namespace typonaut {

namespace {

// UTS #46 as browsers and registries apply it: nontransitional (ß stays
// ß), with the STD3 rules that keep a host name to letters, digits and
// hyphens, and the checks for right-to-left labels and joiners.
constexpr std::uint32_t IdnaOptions =
    UIDNA_USE_STD3_RULES | UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_UNICODE |
    UIDNA_NONTRANSITIONAL_TO_ASCII;

void Check(UErrorCode status, const char *what)
{
    if (U_FAILURE(status))
        throw std::runtime_error(std::string(what) + ": " + u_errorName(status));
}

// Calls an ICU function that writes UTF-8 into `out`, again with room
// enough when the first guess was short.
template <typename Call>
bool IntoString(std::string &out, std::size_t guess, Call call)
{
    out.resize(std::max<std::size_t>(guess, 16));
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = call(out.data(), int32_t(out.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(std::size_t(length));
        status = U_ZERO_ERROR;
        length = call(out.data(), int32_t(out.size()), &status);
    }
    if (U_FAILURE(status)) {
        out.clear();
        return false;
    }
    out.resize(std::size_t(length));
    return true;
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Whether some label begins with the ACE prefix, in any case.
bool HasAceLabel(std::string_view text)
{
    for (std::size_t at = 0; at + 4 <= text.size();) {
        if (Lower(text[at]) == 'x' && Lower(text[at + 1]) == 'n' && text[at + 2] == '-' && text[at + 3] == '-')
            return true;
        const std::size_t dot = text.find('.', at);
        if (dot == std::string_view::npos)
            break;
        at = dot + 1;
    }
    return false;
}

// Whether ASCII text without an ACE label is valid IDNA, as UTS #46
// with the STD3 rules has it: letters, digits and hyphens in labels that
// are not empty (but for a last one, the root), neither start nor end
// with a hyphen, nor hold "--" in their third and fourth places.
bool IsValidAsciiName(std::string_view text)
{
    if (text.empty())
        return false;
    for (std::size_t begin = 0; begin < text.size();) {
        const std::size_t end = std::min(text.find('.', begin), text.size());
        const std::string_view label = text.substr(begin, end - begin);
        if (label.empty() || label.front() == '-' || label.back() == '-')
            return false;
        if (label.size() >= 4 && label[2] == '-' && label[3] == '-')
            return false;
        for (char c : label) {
            if (!(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z') && !(c >= '0' && c <= '9') && c != '-')
                return false;
        }
        begin = end + 1;
    }
    return true;
}

} // namespace

struct Names::Icu {
    UIDNA *idna = nullptr;
    UCaseMap *caseMap = nullptr;
    USpoofChecker *spoof = nullptr;
    psl_ctx_t *suffixes = nullptr;
    // Every rule's last labels ("com", "amazonaws.com", ...), a bit for
    // each one's hash: the labels of a name before the longest of them
    // that it ends in cannot change its suffix but by being there. A hash
    // that two share only makes a name's end look longer than it is.
    static constexpr std::size_t RuleEndBits = 1 << 20;
    std::vector<std::uint64_t> ruleEnds;
    // The most labels and bytes of an end: no longer end is a rule's.
    std::size_t mostLabels = 0, longestEnd = 0;

    void addRuleEnd(std::string_view end)
    {
        const std::size_t bit = HashOf(end) % RuleEndBits;
        ruleEnds[bit / 64] |= std::uint64_t(1) << (bit % 64);
        mostLabels = std::max<std::size_t>(mostLabels, std::count(end.begin(), end.end(), '.') + 1);
        longestEnd = std::max(longestEnd, end.size());
    }
    bool mayEndARule(std::string_view end) const
    {
        if (end.size() > longestEnd)
            return false;
        const std::size_t bit = HashOf(end) % RuleEndBits;
        return ruleEnds[bit / 64] >> (bit % 64) & 1;
    }
    // Each end of a rule, its labels that are not ASCII as they are and as
    // their ACE form, in every mixture: libpsl matches a name in either,
    // and a name that is not valid IDNA keeps its ACE labels.
    void addRule(std::string_view rule)
    {
        std::vector<std::string_view> labels;
        for (std::size_t begin = 0;;) {
            const std::size_t dot = rule.find('.', begin);
            labels.push_back(rule.substr(begin, dot == std::string_view::npos ? dot : dot - begin));
            if (dot == std::string_view::npos)
                break;
            begin = dot + 1;
        }
        // The ends from the i-th label on, in each mixture of forms.
        std::vector<std::string> ends = {""}, longer;
        for (std::size_t i = labels.size(); i-- > 0;) {
            std::string ace;
            if (!IsAscii(labels[i])) {
                UIDNAInfo info = UIDNA_INFO_INITIALIZER;
                IntoString(ace, labels[i].size() * 4 + 8, [&](char *dest, int32_t capacity, UErrorCode *status) {
                    return uidna_labelToASCII_UTF8(idna, labels[i].data(), int32_t(labels[i].size()), dest,
                                                   capacity, &info, status);
                });
                if (info.errors != 0)
                    ace.clear();
            }
            longer.clear();
            const std::string_view forms[] = {labels[i], ace};
            for (std::size_t f = 0; f < (ace.empty() ? 1 : 2); ++f) {
                for (const std::string &end : ends)
                    longer.push_back(std::string(forms[f]) + (i + 1 == labels.size() ? "" : ".") + end);
            }
            ends.swap(longer);
            for (const std::string &end : ends)
                addRuleEnd(end);
        }
    }
    // Where the longest end of `form` that may be a rule's begins (its size
    // when none is): before it, only whether a label comes decides the
    // suffix.
    std::size_t ruleEndBegin(std::string_view form) const
    {
        std::size_t begin = form.size();
        for (std::size_t labels = 1; begin > 0 && labels <= mostLabels; ++labels) {
            const std::size_t dot = begin < 2 ? std::string_view::npos : form.rfind('.', begin - 2);
            const std::size_t from = dot == std::string_view::npos ? 0 : dot + 1;
            if (!mayEndARule(form.substr(from)))
                break;
            begin = from;
        }
        return begin;
    }
    // The key of each ASCII character, when it is ASCII too; a skeleton
    // maps each character on its own, so such text needs no call.
    // At most this long ("m" is "rn"); longer or not ASCII: no entry.
    struct AsciiKey {
        char text[4] = {};
        std::uint8_t size = 0;
        bool known = false;
    };
    std::array<AsciiKey, 128> asciiKey;

    ~Icu()
    {
        psl_free(suffixes);
        uspoof_close(spoof);
        ucasemap_close(caseMap);
        uidna_close(idna);
    }

    bool fold(std::string_view text, std::string &out) const
    {
        return IntoString(out, text.size() + text.size() / 2, [&](char *dest, int32_t capacity, UErrorCode *status) {
            return ucasemap_utf8FoldCase(caseMap, dest, capacity, text.data(), int32_t(text.size()), status);
        });
    }

    // The Unicode form, or nothing when `text` is not valid IDNA.
    bool toUnicode(std::string_view text, std::string &out) const
    {
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        const bool done = IntoString(out, text.size() * 2, [&](char *dest, int32_t capacity, UErrorCode *status) {
            return uidna_nameToUnicodeUTF8(idna, text.data(), int32_t(text.size()), dest, capacity, &info, status);
        });
        return done && info.errors == 0;
    }

    void skeletonKey(std::string_view text, std::string &out) const
    {
        std::string folded, skeleton;
        fold(text, folded);
        IntoString(skeleton, folded.size() * 2, [&](char *dest, int32_t capacity, UErrorCode *status) {
            return uspoof_getSkeletonUTF8(spoof, 0, folded.data(), int32_t(folded.size()), dest, capacity, status);
        });
        fold(skeleton, out);
    }
};

Names::Names(CompareOptions options) : options_(options), icu_(std::make_unique<Icu>())
{
    if (options_.domain)
        options_.ignoreCase = options_.idn = true;
    UErrorCode status = U_ZERO_ERROR;
    icu_->idna = uidna_openUTS46(IdnaOptions, &status);
    Check(status, "IDNA");
    icu_->caseMap = ucasemap_open("", U_FOLD_CASE_DEFAULT, &status);
    Check(status, "case folding");
    icu_->spoof = uspoof_open(&status);
    Check(status, "confusables");
    if (options_.domain) {
        icu_->suffixes = psl_load_file(TYPONAUT_PUBLIC_SUFFIX_LIST);
        if (!icu_->suffixes)
            throw std::runtime_error("cannot load the public suffix list " TYPONAUT_PUBLIC_SUFFIX_LIST);
        std::ifstream rules(TYPONAUT_PUBLIC_SUFFIX_LIST);
        if (rules)
            icu_->ruleEnds.assign(Icu::RuleEndBits / 64, 0);
        for (std::string line; std::getline(rules, line);) {
            // A rule is the line up to its first white space.
            std::string rule = line.substr(0, line.find_first_of(" \t\r"));
            if (rule.empty() || rule.starts_with("//"))
                continue;
            if (rule.starts_with('!'))
                rule.erase(0, 1);
            if (rule.starts_with("*."))
                rule.erase(0, 2);
            icu_->addRule(rule);
        }
    }
    for (std::size_t c = 0; c < icu_->asciiKey.size(); ++c) {
        const char character = char(c);
        std::string key;
        icu_->skeletonKey(std::string_view(&character, 1), key);
        Icu::AsciiKey &entry = icu_->asciiKey[c];
        entry.known = IsAscii(key) && key.size() <= sizeof entry.text;
        if (entry.known) {
            std::copy(key.begin(), key.end(), entry.text);
            entry.size = std::uint8_t(key.size());
        }
    }
}

Names::~Names() = default;

bool Names::compared(std::string_view line, std::string &out, std::string_view &form) const
{
    form = line;
    if (!options_.ignoreCase && !options_.idn)
        return true;
    const bool ascii = IsAscii(line);
    if (!ascii && !Utf8Length(line))
        return false;
    // IDNA maps ASCII letters to lower case and leaves the rest, and text
    // that it rejects is as read, then maybe folded.
    if (ascii && !HasAceLabel(line)) {
        const bool lower = options_.ignoreCase || IsValidAsciiName(line);
        if (lower && std::any_of(line.begin(), line.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
            out.assign(line);
            std::transform(out.begin(), out.end(), out.begin(), Lower);
            form = out;
        }
    } else {
        std::string unicode;
        if (options_.idn && icu_->toUnicode(line, unicode))
            form = out = std::move(unicode);
        if (options_.ignoreCase) {
            icu_->fold(form, unicode);
            form = out = std::move(unicode);
        }
    }
    if (options_.domain && !form.empty() && form.back() == '.')
        form.remove_suffix(1);
    return true;
}

DomainParts Names::split(std::string_view form, SuffixCache *cache) const
{
    // An empty last label is no suffix.
    if (form.empty() || form.back() == '.')
        return {form, {}};
    // Where a U+0000 stands decides a suffix too (see splitByList), and a
    // key does not tell it: such a name, never a host name, is not cached.
    if (!cache || icu_->ruleEnds.empty() || form.find('\0') != std::string_view::npos)
        return splitByList(form);
    cacheKey(form, cache->key);
    auto known = cache->labels.find(std::string_view(cache->key));
    const bool added = known == cache->labels.end();
    if (added) {
        if (cache->labels.size() >= cache->limit)
            cache->labels.clear();
        known = cache->labels.emplace(cache->key, 0).first;
    }
    if (added) {
        const DomainParts parts = splitByList(form);
        known->second =
            parts.suffix.empty() ? 0 : std::uint8_t(std::count(parts.suffix.begin(), parts.suffix.end(), '.') + 1);
        return parts;
    }
    if (known->second == 0)
        return {form, {}};
    // The suffix is that many labels from the end.
    std::size_t at = form.size();
    for (std::uint8_t labels = known->second; labels > 0 && at != std::string_view::npos; --labels)
        at = at == 0 ? std::string_view::npos : form.rfind('.', at - 1);
    const std::size_t begin = at == std::string_view::npos ? 0 : at + 1;
    return {form.substr(0, begin == 0 ? 0 : begin - 1), form.substr(begin)};
}

// The longest end of `form` that ends a rule, and whether a label comes
// before it: all that its suffix depends on.
void Names::cacheKey(std::string_view form, std::string &key) const
{
    const std::size_t begin = icu_->ruleEndBegin(form);
    if (begin == 0)
        key = form;
    else
        (key = form.substr(begin)) += '\x01';
}

DomainParts Names::splitByList(std::string_view whole) const
{
    // libpsl reads a C string, which ends at a U+0000: no rule has one, so
    // the suffix is after the last label with it, or is the last label.
    std::size_t cut = 0;
    if (const std::size_t nul = whole.rfind('\0'); nul != std::string_view::npos) {
        const std::size_t dot = whole.find('.', nul);
        if (dot == std::string_view::npos) {
            const std::size_t last = whole.rfind('.');
            cut = last == std::string_view::npos ? 0 : last + 1;
            return {whole.substr(0, cut == 0 ? 0 : cut - 1), whole.substr(cut)};
        }
        cut = dot + 1;
    }
    // libpsl tries each end of what it is given, from the longest: only
    // the end that may be a rule's and the label before it can be one.
    if (!icu_->ruleEnds.empty()) {
        const std::size_t begin = icu_->ruleEndBegin(whole);
        const std::size_t dot = begin < 2 ? std::string_view::npos : whole.rfind('.', begin - 2);
        if (begin > 0)
            cut = std::max(cut, dot == std::string_view::npos ? 0 : dot + 1);
    }
    const std::string_view form = whole.substr(cut);
    // A host name fits on the stack.
    char shortText[256];
    std::string longText;
    const char *text = shortText;
    if (form.size() < sizeof shortText) {
        std::copy(form.begin(), form.end(), shortText);
        shortText[form.size()] = 0;
    } else {
        longText.assign(form);
        text = longText.c_str();
    }
    const char *suffix = icu_->suffixes ? psl_unregistrable_domain(icu_->suffixes, text) : nullptr;
    if (!suffix)
        return {whole, {}};
    // libpsl counts the dot of an empty label before the suffix in it
    // ("paypal..com": ".com"); a suffix is whole labels.
    while (*suffix == '.')
        ++suffix;
    const auto at = cut + std::size_t(suffix - text);
    return {whole.substr(0, at == 0 ? 0 : at - 1), whole.substr(at)};
}

bool Names::isDomainName(std::string_view form) const
{
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    std::string ascii;
    const bool done = IntoString(ascii, form.size() * 2 + 8, [&](char *dest, int32_t capacity, UErrorCode *status) {
        return uidna_nameToASCII_UTF8(icu_->idna, form.data(), int32_t(form.size()), dest, capacity, &info, status);
    });
    return done && info.errors == 0 && !form.empty() && form.back() != '.';
}

bool Names::entryReadsAsDomain(std::string &entry, std::string_view suffix) const
{
    entry += '.';
    entry += suffix;
    const std::string_view domain = entry;
    if (!IsHostPart(domain) || !isDomainName(domain))
        return false;
    std::string out;
    std::string_view form;
    return compared(domain, out, form) && form == domain && split(domain).suffix == suffix;
}

Names::WordForm Names::wordForm(std::string_view word, std::string &out, DomainParts &parts) const
{
    std::string_view form;
    if (!compared(word, out, form))
        return WordForm::NotUtf8;
    parts = {form, {}};
    if (!options_.domain)
        return WordForm::Ok;
    if (!isDomainName(form))
        return WordForm::NotDomain;
    parts = split(form);
    return parts.base.empty() ? WordForm::OnlySuffix : WordForm::Ok;
}

void Names::confusableKey(std::string_view form, std::string &out) const
{
    out.clear();
    out.resize(form.size() * 4);
    char *at = out.data();
    for (char c : form) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 || !icu_->asciiKey[byte].known) {
            out.clear();
            return icu_->skeletonKey(form, out);
        }
        const Icu::AsciiKey &key = icu_->asciiKey[byte];
        std::copy(key.text, key.text + 4, at);
        at += key.size;
    }
    out.resize(std::size_t(at - out.data()));
}

std::uint64_t HashOf(std::string_view text)
{
    const auto mix = [](std::uint64_t x) {
        x ^= x >> 32;
        x *= 0xD6E8FEB86659FD93ull;
        x ^= x >> 32;
        return x;
    };
    std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ text.size();
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, 8);
        hash = mix(hash ^ word) * 0x9E3779B97F4A7C15ull;
    }
    std::uint64_t rest = 0;
    std::memcpy(&rest, text.data() + at, text.size() - at);
    return mix(hash ^ rest ^ 0xFF51AFD7ED558CCDull);
}

bool IsHostPart(std::string_view text)
{
    for (std::size_t begin = 0;;) {
        const std::size_t end = std::min(text.find('.', begin), text.size());
        const std::string_view label = text.substr(begin, end - begin);
        if (label.empty() || label.front() == '-' || label.back() == '-')
            return false;
        if (end == text.size())
            return true;
        begin = end + 1;
    }
}

} // namespace typonaut
