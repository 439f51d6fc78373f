#pragma once

// Public suffixes, by the Public Suffix List compiled into the program
// (SuffixData.h): where a domain name's registrable part ends.

#include "Hash.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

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

// What libpsl's psl_unregistrable_domain answers for `domain` with the
// list loaded from its text form: where in it the longest public suffix
// begins, or null.
const char *UnregistrableDomain(const char *domain);

class PublicSuffixes
{
public:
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

    // Every rule's last labels ("com", "amazonaws.com", ...) have a bit
    // for their hash: the labels of a name before the longest of them
    // that it ends in cannot change its suffix but by being there. A hash
    // that two share only makes a name's end look longer than it is.
    static bool mayEndARule(std::string_view end);
    // Where the longest end of `form` that may be a rule's begins (its size
    // when none is): before it, only whether a label comes decides the
    // suffix.
    static std::size_t ruleEndBegin(std::string_view form);
};

} // namespace typonaut
