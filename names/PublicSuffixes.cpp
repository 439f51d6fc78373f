#include "PublicSuffixes.h"

#include "Encodings.h"
#include "IcuText.h"

#include <libpsl.h>
#include <unicode/uidna.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace typonaut {

// As text, not libpsl's compiled form of it, whose look-up takes names
// under the unknown top-level label "m" for names under "mm" (x.m is a
// public suffix there); and the rules say how far from its end a name can
// matter to its suffix.
PublicSuffixes::PublicSuffixes(const char *path)
{
    list_ = psl_load_file(path);
    if (!list_)
        throw std::runtime_error(std::string("cannot load the public suffix list ") + path);
    std::ifstream rules(path);
    if (rules)
        ruleEnds_.assign(RuleEndBits / 64, 0);
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UIDNA, void (*)(UIDNA *)> idna(uidna_openUTS46(icu::IdnaOptions, &status), uidna_close);
    icu::Check(status, "IDNA");
    for (std::string line; std::getline(rules, line);) {
        // A rule is the line up to its first white space.
        std::string rule = line.substr(0, line.find_first_of(" \t\r"));
        if (rule.empty() || rule.starts_with("//"))
            continue;
        if (rule.starts_with('!'))
            rule.erase(0, 1);
        if (rule.starts_with("*."))
            rule.erase(0, 2);
        addRule(rule, idna.get());
    }
}

PublicSuffixes::~PublicSuffixes()
{
    psl_free(list_);
}

void PublicSuffixes::addRuleEnd(std::string_view end)
{
    const std::size_t bit = HashOf(end) % RuleEndBits;
    ruleEnds_[bit / 64] |= std::uint64_t(1) << (bit % 64);
    mostLabels_ = std::max<std::size_t>(mostLabels_, std::count(end.begin(), end.end(), '.') + 1);
    longestEnd_ = std::max(longestEnd_, end.size());
}

bool PublicSuffixes::mayEndARule(std::string_view end) const
{
    if (end.size() > longestEnd_)
        return false;
    const std::size_t bit = HashOf(end) % RuleEndBits;
    return ruleEnds_[bit / 64] >> (bit % 64) & 1;
}

void PublicSuffixes::addRule(std::string_view rule, const UIDNA *idna)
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
            icu::IntoString(ace, labels[i].size() * 4 + 8, [&](char *dest, int32_t capacity, UErrorCode *status) {
                return uidna_labelToASCII_UTF8(idna, labels[i].data(), int32_t(labels[i].size()), dest, capacity,
                                               &info, status);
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

std::size_t PublicSuffixes::ruleEndBegin(std::string_view form) const
{
    std::size_t begin = form.size();
    for (std::size_t labels = 1; begin > 0 && labels <= mostLabels_; ++labels) {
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
    if (!cache || ruleEnds_.empty() || form.find('\0') != std::string_view::npos)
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
    return psl_is_public_suffix2(list_, text.c_str(), PSL_TYPE_ANY | PSL_TYPE_NO_STAR_RULE) != 0;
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
    if (!ruleEnds_.empty()) {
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
    const char *suffix = psl_unregistrable_domain(list_, text);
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
