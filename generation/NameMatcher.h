#pragma once

// Names of a feed against protected words, compared as Names has them:
// a name matches a word when its compared form is in the word's list.
// For domains the form is the base, before the public suffix, and so a
// name matches under any suffix (then, equal to the word's base, as a
// suffix match), and so do a match's subdomains: each tail of the base,
// at its labels, longest first, that is a host name part, is tried.
// With confusables a name that reads as the word (by their keys) matches
// too, when no edit gives it.

#include "Matcher.h"
#include "Names.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace typonaut {

enum class Reason { Edit, Suffix, Confusable };

struct NameMatch {
    std::size_t word = 0; // numbered from 0 in the order added
    Reason reason = Reason::Edit;
    Origin origin; // of an edit
    // What stands in the word's list (the base's tail for a domain), and
    // the name's public suffix.
    std::string_view part, suffix;
};

class NameMatcher
{
public:
    NameMatcher(const Names &names, PackedLetters letters, bool bytes);

    // Adds a protected word when it can be one; Ok numbers it next.
    Names::WordForm add(std::string_view word);
    // After the last add and before the first match.
    void build();

    // The words that `name` matches, one match each, in word order; false
    // when it is not text (strict UTF-8 unless bytes). The matches view
    // this matcher's scratch, until the next call.
    bool match(std::string_view name, std::vector<NameMatch> &matches);

private:
    struct Word {
        std::string base, suffix;
    };

    void byEdit(std::string_view part, std::string_view suffix, std::vector<NameMatch> &matches);
    void byKey(std::string_view part, std::string_view suffix, std::vector<NameMatch> &matches);
    bool seen(std::size_t word);

    const Names &names_;
    bool bytes_;
    Matcher matcher_;
    std::vector<Word> words_;
    std::unordered_map<std::string, std::vector<std::uint32_t>> byKey_;
    // Scratch for one name.
    std::string compared_, key_;
    Characters characters_;
    std::vector<std::string_view> tails_;
    std::vector<std::uint32_t> seenAt_;
    std::uint32_t stamp_ = 0;
};

} // namespace typonaut
