#pragma once

// Public suffixes, by the Public Suffix List read from its text form:
// where a domain name's registrable part ends.

#include "Hash.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct psl_ctx_st;
struct UIDNA;

namespace typonaut {

// A domain name split at its public suffix: "login.paypal.co.uk" is base
// "login.paypal" and suffix "co.uk". Both view the text split.
struct DomainParts {
    std::string_view base, suffix;
};

// Suffixes found, for one thread: what names that end alike have, by the
// end that decides (see PublicSuffixes::split), in labels. A feed's names
// share few ends, but one that a rule's end only seems to be (a hash that
// two share) is the name's own: the ends are let go when there are
// `limit` of them, so that memory does not grow with the names.
struct SuffixCache {
    std::unordered_map<std::string, std::uint8_t, StringHash, std::equal_to<>> labels;
    std::string key;
    std::size_t limit = std::size_t(1) << 13;
};

class PublicSuffixes
{
public:
    // Throws std::runtime_error when the list cannot be loaded.
    explicit PublicSuffixes(const char *path);
    ~PublicSuffixes();
    PublicSuffixes(const PublicSuffixes &) = delete;
    PublicSuffixes &operator=(const PublicSuffixes &) = delete;

    // A compared form split at its public suffix: the longest that the
    // list gives, an unknown last label being one. With a cache, a name
    // that ends as one split before takes its answer.
    DomainParts split(std::string_view form, SuffixCache *cache = nullptr) const;

    // Whether a suffix that split gave is named by a rule of the list,
    // not only by its default rule, which makes any unknown last label one.
    bool isListed(std::string_view suffix) const;

private:
    DomainParts splitByList(std::string_view form) const;
    void cacheKey(std::string_view form, std::string &key) const;

    // Every rule's last labels ("com", "amazonaws.com", ...), a bit for
    // each one's hash: the labels of a name before the longest of them
    // that it ends in cannot change its suffix but by being there. A hash
    // that two share only makes a name's end look longer than it is.
    static constexpr std::size_t RuleEndBits = 1 << 20;
    void addRuleEnd(std::string_view end);
    bool mayEndARule(std::string_view end) const;
    // Each end of a rule, its labels that are not ASCII as they are and as
    // their ACE form, in every mixture: libpsl matches a name in either,
    // and a name that is not valid IDNA keeps its ACE labels.
    void addRule(std::string_view rule, const UIDNA *idna);
    // Where the longest end of `form` that may be a rule's begins (its size
    // when none is): before it, only whether a label comes decides the
    // suffix.
    std::size_t ruleEndBegin(std::string_view form) const;

    psl_ctx_st *list_ = nullptr;
    std::vector<std::uint64_t> ruleEnds_; // empty: no cache
    // The most labels and bytes of an end: no longer end is a rule's.
    std::size_t mostLabels_ = 0, longestEnd_ = 0;
};

} // namespace typonaut
