#include "Names.h"

#include "Encodings.h"

#include <libpsl.h>
#include <unicode/ucasemap.h>
#include <unicode/uidna.h>
#include <unicode/uspoof.h>

#include <algorithm>
#include <array>
#include <stdexcept>

#ifndef TYPONAUT_PUBLIC_SUFFIX_LIST
#define TYPONAUT_PUBLIC_SUFFIX_LIST "/usr/share/publicsuffix/public_suffix_list.dafsa"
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

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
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
    // The key of each ASCII character, when it is ASCII too; a skeleton
    // maps each character on its own, so such text needs no call.
    std::array<std::string, 128> asciiKey;
    std::array<bool, 128> asciiKeyKnown{};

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
    }
    for (std::size_t c = 0; c < icu_->asciiKey.size(); ++c) {
        const char character = char(c);
        std::string &key = icu_->asciiKey[c];
        icu_->skeletonKey(std::string_view(&character, 1), key);
        icu_->asciiKeyKnown[c] = IsAscii(key);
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

DomainParts Names::split(std::string_view form) const
{
    // An empty last label is no suffix.
    if (form.empty() || form.back() == '.')
        return {form, {}};
    // libpsl reads a C string; a host name fits on the stack.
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
        return {form, {}};
    // libpsl counts the dot of an empty label before the suffix in it
    // ("paypal..com": ".com"); a suffix is whole labels.
    while (*suffix == '.')
        ++suffix;
    const auto at = std::size_t(suffix - text);
    return {form.substr(0, at == 0 ? 0 : at - 1), form.substr(at)};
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

bool Names::readsAsDomain(std::string_view domain, std::string_view suffix) const
{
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
    const bool ascii = std::all_of(form.begin(), form.end(), [&](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x80 && icu_->asciiKeyKnown[byte];
    });
    if (!ascii)
        return icu_->skeletonKey(form, out);
    for (char c : form)
        out += icu_->asciiKey[static_cast<unsigned char>(c)];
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
