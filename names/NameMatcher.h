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

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace typonaut {

enum class Reason { Edit, Suffix, Confusable };

struct NameMatch {
    std::size_t name = 0; // numbered from 0 in its batch
    std::size_t word = 0; // numbered from 0 in the order added
    Reason reason = Reason::Edit;
    Origin origin; // of an edit
    // What stands in the word's list (the base's tail for a domain), and
    // the name's public suffix.
    std::string_view part, suffix;
};

class NameMatcher
{
    // Of each word, what matching needs besides the index: its base and
    // suffix for domains, its key for confusables; nothing else, as a
    // million words would hold them for nothing.
    struct Facts {
        std::vector<std::string> bases, suffixes, keys;
        // The most characters of a base and bytes of a key.
        std::size_t longestBase = 0, longestKey = 0;
    };

public:
    // What matching one name needs besides the words: a thread that
    // matches while others do too uses a Scratch of its own.
    class Scratch
    {
    public:
        // After a batch, the compared form of its name `i` (a text) and
        // that form's parts.
        std::string_view form(std::size_t i) const { return names_[i].form; }
        const DomainParts &parts(std::size_t i) const { return names_[i].parts; }

    private:
        friend class NameMatcher;
        Matcher::Scratch matcher_;
        // Each name of a batch: its compared form, its parts, its tails
        // (in tails_ from `tails` on, longest last), its probes (from
        // `probes` on, longest first) and what it matched.
        struct Name {
            std::string compared;
            std::string_view form;
            DomainParts parts;
            std::size_t tails = 0, edited = 0, keyed = 0, probes = 0;
            std::vector<NameMatch> matches;
            std::vector<std::uint32_t> seen; // words matched
        };
        std::vector<Name> names_;
        std::vector<std::string_view> tails_;
        std::vector<std::string> tailKeys_; // of tails_
        // What the matcher looks up: a form or tail of each name, in turn.
        std::vector<Characters> probes_;
        std::vector<CharactersView> probeViews_;
        std::vector<std::size_t> probeNames_;

        SuffixCache suffixes_;
    };

    // The protected words, gathered one at a time; the matcher is made of
    // them all at once.
    class Words
    {
    public:
        Words(const Names &names, PackedLetters letters, bool bytes);

        // Adds a protected word when it can be one; Ok numbers it next.
        Names::WordForm add(std::string_view word);
        // The same, with the word's compared form and its parts, which
        // stand in it.
        Names::WordForm add(std::string_view word, std::string &compared, DomainParts &parts);

    private:
        friend class NameMatcher;
        const Names &names_;
        bool bytes_;
        Matcher::Words matcher_;
        Facts facts_;
        // Kept from word to word.
        std::string key_;
        Characters characters_;
    };

    explicit NameMatcher(Words &&words);

    // The words that `name` matches, one match each, in word order; false
    // when it is not text (strict UTF-8 unless bytes). The matches view
    // `name` and the scratch, until its next use. Any number of threads
    // may match at once, each with its own scratch.
    bool match(std::string_view name, Scratch &scratch, std::vector<NameMatch> &matches) const;
    // The same with the matcher's own scratch, for one thread.
    bool match(std::string_view name, std::vector<NameMatch> &matches) { return match(name, scratch_, matches); }
    // The same for each of `names` at once, their look-ups overlapping,
    // which hides the wait for memory when the index is large: the
    // matches of each name in turn, numbered by their names; `notText`
    // the numbers of the names that are not text.
    void matchBatch(std::span<const std::string_view> names, Scratch &scratch, std::vector<NameMatch> &matches,
                    std::vector<std::size_t> &notText) const;

private:
    // The words by their confusable keys' hashes, laid out flat: most
    // names look up a key that no word has, and pay one cache miss.
    class KeyIndex
    {
    public:
        void build(const std::vector<std::string> &keys);
        // The words whose key hashes to `hash`, for the caller to check.
        std::span<const std::uint32_t> find(std::uint64_t hash) const;

    private:
        struct Slot {
            std::uint64_t hash = 0;
            std::uint32_t begin = 0, end = 0; // in ids_; empty: none
        };
        std::vector<Slot> slots_;
        std::vector<std::uint32_t> ids_;
        // A bit for each key's hash, which fits the cache: most names are
        // turned away by it.
        static constexpr std::size_t FilterBits = 1 << 16;
        std::vector<std::uint64_t> filter_;
    };

    // A name's compared form, its parts and its tails in `scratch`, and
    // what the matcher is to look up for it; false when it is not text.
    bool prepare(std::string_view name, Scratch &scratch, Scratch::Name &prepared) const;
    void byKey(std::string_view part, std::string_view key, std::string_view suffix,
               Scratch::Name &name) const;

    const Names &names_;
    bool bytes_;
    Matcher matcher_;
    Facts facts_;
    KeyIndex byKey_;
    // The key of a dot; when it is ASCII, the key of a tail is the key of
    // its first label, then this, then the key of the rest.
    std::string dotKey_;
    bool keysJoin_ = false;
    Scratch scratch_;
};

} // namespace typonaut
