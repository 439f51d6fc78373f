/*
 * Turns a name or protected word into the text it is compared by, and judges which words can be
 * protected. The compared form comes first: the host is cut out for domains, then IDNA and case
 * folding are applied, and the suffix split and domain checks work on that result. A word goes
 * through the same steps and ends in a verdict, its parts trimmed to what is edited. Results are
 * views into the caller's text or the caller's buffer, so both must outlive them. The IDNA handle
 * and the confusable keys sit behind once flags, so concurrent const calls open them once.
 */
#include "Names.h"

#include "ConfusableKeys.h"
#include "Encodings.h"

#include <unicode/uidna.h>

#include <algorithm>

namespace typonaut {

namespace {

// Touches ASCII letters alone, whatever the locale, so the bytes of a multibyte UTF-8 character
// pass through unchanged.
char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Whether some label begins with the ACE prefix, in any case.
bool HasAceLabel(std::string_view text)
{
    // Four bytes must remain from the label's start, which keeps the indexing below in range. The
    // search moves from label to label, so "a.xn--b" counts, at its second label, and "axn--b"
    // does not.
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
        // Without a further dot the label runs to the end of the text. In "a." the next begin
        // equals the size, so the loop ends before it sees the empty root label, while "a..b"
        // fails on its empty middle one.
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

// The options are kept resolved: domain switches on case folding and IDNA, so later code need not
// test for domain as well. The suffix list exists for domains alone, and split and isListed test
// for it.
Names::Names(CompareOptions options) : options_(options.resolved())
{
    if (options_.domain)
        suffixes_ = std::make_unique<PublicSuffixes>();
    if (options_.confusables)
        keys_ = std::make_unique<ConfusableKeys>();
}

Names::~Names()
{
    if (idna_)
        uidna_close(idna_);
}

const UIDNA *Names::idna() const
{
    // An exception that leaves the lambda leaves the flag unset, so a later call tries to open it
    // again.
    std::call_once(idnaOpened_, [&] {
        UErrorCode status = U_ZERO_ERROR;
        idna_ = uidna_openUTS46(icu::IdnaOptions, &status);
        icu::Check(status, "IDNA");
    });
    return idna_;
}

bool Names::toUnicode(std::string_view text, std::string &out) const
{
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const bool done = icu::IntoString(out, text.size() * 2, [&](char *dest, int32_t capacity, UErrorCode *status) {
        return uidna_nameToUnicodeUTF8(idna(), text.data(), int32_t(text.size()), dest, capacity, &info, status);
    });
    // ICU reports an invalid name in info.errors and not in the status, so a conversion that ran
    // to its end may still be of a name that IDNA rejects.
    return done && info.errors == 0;
}

bool Names::compared(std::string_view line, std::string &out, std::string_view &form) const
{
    form = line;
    // With neither option the line is its own form: out stays untouched and the text check below
    // is not reached.
    if (!options_.ignoreCase && !options_.idn)
        return true;
    // The whole line is text, not only its host: a record quotes it.
    bool ascii = IsAscii(line);
    if (!ascii && !Utf8Length(line))
        return false;
    if (options_.domain) {
        form = line = HostOf(line);
        // A line such as "example.com/é" is not ASCII but its host is, and can then take the
        // cheaper path below.
        ascii = ascii || IsAscii(line);
    }
    // IDNA maps ASCII letters to lower case and leaves the rest, and text
    // that it rejects is as read, then maybe folded.
    if (ascii && !HasAceLabel(line)) {
        // With IDNA alone, "Foo.com" becomes "foo.com", but "Foo_Bar.com" keeps its capitals, as
        // the underscore makes it invalid. The buffer is written just when there is a capital to
        // lower; otherwise the form still views the line.
        const bool lower = options_.ignoreCase || IsValidAsciiName(line);
        if (lower && std::any_of(line.begin(), line.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
            out.assign(line);
            std::transform(out.begin(), out.end(), out.begin(), Lower);
            form = out;
        }
    } else {
        std::string unicode;
        if (options_.idn && toUnicode(line, unicode))
            form = out = std::move(unicode);
        if (options_.ignoreCase) {
            // The folded text goes to the local string because form may be viewing out, which must
            // not be overwritten while it is read.
            folding_.fold(form, unicode);
            form = out = std::move(unicode);
        }
    }
    // Done last, since IDNA also maps other full stops, such as the ideographic one, to a dot. One
    // dot is taken off: "a.." leaves "a.".
    if (options_.domain && !form.empty() && form.back() == '.')
        form.remove_suffix(1);
    return true;
}

DomainParts Names::split(std::string_view form, SuffixCache *cache) const
{
    // Without domains there is no suffix list, and the whole form is the base.
    if (!suffixes_)
        return {form, {}};
    return suffixes_->split(form, cache);
}

bool Names::isListed(std::string_view suffix) const
{
    return suffixes_ && suffixes_->isListed(suffix);
}

bool Names::isDomainName(std::string_view form) const
{
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    std::string ascii;
    const bool done = icu::IntoString(ascii, form.size() * 2 + 8, [&](char *dest, int32_t capacity, UErrorCode *status) {
        return uidna_nameToASCII_UTF8(idna(), form.data(), int32_t(form.size()), dest, capacity, &info, status);
    });
    // IDNA accepts a final dot as the root, so it is refused here separately.
    return done && info.errors == 0 && !form.empty() && form.back() != '.';
}

bool Names::entryReadsAsDomain(std::string &entry, std::string_view suffix) const
{
    // The entry keeps the appended suffix even when the answer is false.
    entry += '.';
    entry += suffix;
    const std::string_view domain = entry;
    if (!IsHostPart(domain) || !isDomainName(domain))
        return false;
    std::string out;
    std::string_view form;
    // An entry must come back unchanged: "Shop" under "com" compares as "shop.com", which differs
    // from "Shop.com", and is refused.
    return compared(domain, out, form) && form == domain && split(domain).suffix == suffix;
}

bool Names::entryReadsAsLabels(std::string_view entry) const
{
    std::string out;
    std::string_view form;
    return IsHostPart(entry) && isDomainName(entry) && compared(entry, out, form) && form == entry;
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
    // Must come before the test for an empty base: the default rule makes "paypal" all suffix,
    // with no base, so the split is replaced by one with the whole label as base.
    if (form.find('.') == std::string_view::npos) {
        // "paypal": the brand, under whatever suffix a name has.
        if (suffixes_->isListed(form))
            return WordForm::OnlySuffix;
        parts = {form, {}};
        return WordForm::Ok;
    }
    // A name that is wholly a suffix, such as "co.uk", leaves nothing to edit.
    if (parts.base.empty())
        return WordForm::OnlySuffix;
    if (!suffixes_->isListed(parts.suffix))
        return WordForm::UnknownSuffix;
    // www. names a host of the brand, whose typos are those of the domain.
    constexpr std::string_view Www = "www.";
    if (parts.base.starts_with(Www)) {
        parts.base.remove_prefix(Www.size());
        return WordForm::WithoutWww;
    }
    return WordForm::Ok;
}

void Names::confusableKey(std::string_view form, std::string &out) const
{
    std::call_once(keysMade_, [&] {
        // The constructor has already made the keys when the options compare by them.
        if (!keys_)
            keys_ = std::make_unique<ConfusableKeys>();
    });
    keys_->key(form, out);
}

const char *WhyNoList(Names::WordForm form)
{
    switch (form) {
    case Names::WordForm::NotDomain:
        return "is not a domain name";
    case Names::WordForm::OnlySuffix:
        return "is a public suffix, not a domain under one";
    case Names::WordForm::UnknownSuffix:
        return "ends in no suffix of the Public Suffix List: a file name? (names are read from standard input)";
    case Names::WordForm::NotUtf8:
    case Names::WordForm::Ok:
    case Names::WordForm::WithoutWww:
        break;
    }
    // The taken forms, Ok and WithoutWww, would get this text too, so ask for a reason after Taken
    // has said no.
    return "is not valid UTF-8";
}

const char *WordNote(Names::WordForm form)
{
    return form == Names::WordForm::WithoutWww ? "is protected as its domain without www., which covers its hosts"
                                               : "";
}

std::string_view HostOf(std::string_view text)
{
    constexpr std::string_view Blanks = " \t\n\v\f\r";
    const std::size_t first = text.find_first_not_of(Blanks);
    // Blank text gives an empty view that still points into the text, at its end.
    if (first == std::string_view::npos)
        return text.substr(text.size());
    text = text.substr(first, text.find_last_not_of(Blanks) + 1 - first);
    // A scheme is a letter, then letters, digits, "+", "-" and ".".
    if (const std::size_t scheme = text.find("://"); scheme != std::string_view::npos && scheme > 0) {
        const std::string_view name = text.substr(0, scheme);
        const auto schemeCharacter = [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
                   c == '.';
        };
        const char letter = Lower(name.front());
        if (letter >= 'a' && letter <= 'z' && std::all_of(name.begin(), name.end(), schemeCharacter)) {
            text.remove_prefix(scheme + 3);
            text = text.substr(0, text.find_first_of("/?#"));
            if (const std::size_t at = text.rfind('@'); at != std::string_view::npos)
                text.remove_prefix(at + 1);
        }
    }
    // For text without a scheme, as in "example.com/path"; after a scheme this cut has already
    // been made.
    text = text.substr(0, text.find_first_of("/?#"));
    // A port; a second colon is an IPv6 address's, which has no suffix.
    if (const std::size_t colon = text.find(':'); colon != std::string_view::npos && colon == text.rfind(':')) {
        // "host:443" loses its port, while "host:" and "host:abc" stay whole. In "::1" the first
        // and last colons differ, so it is left alone.
        const std::string_view port = text.substr(colon + 1);
        if (!port.empty() && std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
            text = text.substr(0, colon);
    }
    return text;
}

bool IsHostPart(std::string_view text)
{
    // Ends at the last label or the first bad one. Empty text fails as one empty label, and so
    // does "a.", whose final dot IsValidAsciiName would accept.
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
