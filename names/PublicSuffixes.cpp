#include "PublicSuffixes.h"

#include "SuffixData.h"

#include <algorithm>
#include <cstring>

namespace typonaut {

// Not libpsl's own compiled form of the list, whose look-up takes names
// under the unknown top-level label "m" for names under "mm" (x.m is a
// public suffix there): the rules as it loads them from the text, looked
// up as it looks them up there.
namespace {

using suffixdata::Rule;

// libpsl's order, a name's labels and bytes counted as it counts them.
int Compare(const char *text, std::uint8_t labels, std::uint16_t length, const Rule &rule)
{
    if (rule.labels != labels)
        return int(rule.labels) - int(labels);
    if (rule.length != length)
        return int(length) - int(rule.length);
    return std::strcmp(text, suffixdata::Text + rule.offset);
}

const Rule *Find(const char *text, std::uint8_t labels, std::uint16_t length)
{
    for (long l = 0, r = long(suffixdata::RuleCount) - 1; l <= r;) {
        const long m = (l + r) / 2;
        const int c = Compare(text, labels, length, suffixdata::Rules[m]);
        if (c > 0)
            l = m + 1;
        else if (c < 0)
            r = m - 1;
        else
            return &suffixdata::Rules[m];
    }
    return nullptr;
}

// With `star`, the default rule "*" counts too, as it does for libpsl's
// look-up; without, only the list's own rules.
bool IsPublicSuffix(const char *domain, bool star = true)
{
    if (*domain == '.')
        ++domain;
    std::uint8_t labels = 1;
    const char *end = domain;
    for (; *end; ++end) {
        if (*end == '.') {
            if (labels == 255)
                return false;
            ++labels;
        }
    }
    // The default rule "*".
    if (labels == 1 && star)
        return true;
    if (suffixdata::RuleCount == 0 || suffixdata::Rules[0].labels < labels - 1)
        return false;
    if (const Rule *rule = Find(domain, labels, std::uint16_t(end - domain))) {
        if (rule->kinds & suffixdata::Exception)
            return false;
        if (rule->kinds & suffixdata::Plain)
            return true;
    }
    if (labels == 1)
        return false;
    const char *parent = std::strchr(domain, '.') + 1;
    const Rule *rule = Find(parent, std::uint8_t(labels - 1), std::uint16_t(end - parent));
    return rule && rule->kinds & suffixdata::Wildcard;
}

} // namespace

const char *UnregistrableDomain(const char *domain)
{
    while (!IsPublicSuffix(domain)) {
        domain = std::strchr(domain, '.');
        if (!domain)
            break;
        ++domain;
    }
    return domain;
}

bool PublicSuffixes::mayEndARule(std::string_view end)
{
    if (end.size() > suffixdata::LongestEnd)
        return false;
    const std::size_t bit = HashOf(end) % suffixdata::EndBitCount;
    return suffixdata::EndBits[bit / 64] >> (bit % 64) & 1;
}

std::size_t PublicSuffixes::ruleEndBegin(std::string_view form)
{
    std::size_t begin = form.size();
    for (std::size_t labels = 1; begin > 0 && labels <= suffixdata::MostEndLabels; ++labels) {
        const std::size_t dot = begin < 2 ? std::string_view::npos : form.rfind('.', begin - 2);
        const std::size_t from = dot == std::string_view::npos ? 0 : dot + 1;
        if (!mayEndARule(form.substr(from)))
            break;
        begin = from;
    }
    return begin;
}

DomainParts PublicSuffixes::split(std::string_view form, SuffixCache *cache) const
{
    // An empty last label is no suffix.
    if (form.empty() || form.back() == '.')
        return {form, {}};
    // Where a U+0000 stands decides a suffix too (see splitByList), and a
    // key does not tell it: such a name, never a host name, is not cached.
    if (!cache || form.find('\0') != std::string_view::npos)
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

bool PublicSuffixes::isListed(std::string_view suffix) const
{
    const std::string text(suffix);
    return IsPublicSuffix(text.c_str(), false);
}

// The longest end of `form` that ends a rule, and whether a label comes
// before it: all that its suffix depends on.
void PublicSuffixes::cacheKey(std::string_view form, std::string &key) const
{
    const std::size_t begin = ruleEndBegin(form);
    if (begin == 0)
        key = form;
    else
        (key = form.substr(begin)) += '\x01';
}

DomainParts PublicSuffixes::splitByList(std::string_view whole) const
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
    {
        const std::size_t begin = ruleEndBegin(whole);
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
    const char *suffix = UnregistrableDomain(text);
    if (!suffix)
        return {whole, {}};
    // libpsl counts the dot of an empty label before the suffix in it
    // ("paypal..com": ".com"); a suffix is whole labels.
    while (*suffix == '.')
        ++suffix;
    const auto at = cut + std::size_t(suffix - text);
    return {whole.substr(0, at == 0 ? 0 : at - 1), whole.substr(at)};
}

} // namespace typonaut
