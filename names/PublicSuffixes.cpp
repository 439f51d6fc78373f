#include "PublicSuffixes.h"

#include <libpsl.h>

#include <algorithm>
#include <fstream>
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
    for (std::string line; std::getline(rules, line);) {
        // A rule is the line up to its first white space.
        std::string rule = line.substr(0, line.find_first_of(" \t\r"));
        if (rule.empty() || rule.starts_with("//"))
            continue;
        if (rule.starts_with('!'))
            rule.erase(0, 1);
        if (rule.starts_with("*."))
            rule.erase(0, 2);
        for (std::size_t dot = 0; dot != std::string::npos; dot = rule.find('.', dot + 1))
            addRuleEnd(dot == 0 ? std::string_view(rule) : std::string_view(rule).substr(dot + 1));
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
}

bool PublicSuffixes::mayEndARule(std::string_view end) const
{
    const std::size_t bit = HashOf(end) % RuleEndBits;
    return ruleEnds_[bit / 64] >> (bit % 64) & 1;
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

// The longest end of `form` that ends a rule, and whether a label comes
// before it: all that its suffix depends on.
void PublicSuffixes::cacheKey(std::string_view form, std::string &key) const
{
    for (std::size_t begin = form.size();;) {
        // The label before `begin`, with it.
        const std::size_t dot = begin < 2 ? std::string_view::npos : form.rfind('.', begin - 2);
        const std::size_t from = begin == 0 ? 0 : dot == std::string_view::npos ? 0 : dot + 1;
        if (!mayEndARule(form.substr(from))) {
            (key = form.substr(begin)) += '\x01';
            return;
        }
        if (from == 0) {
            key = form;
            return;
        }
        begin = from;
    }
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
