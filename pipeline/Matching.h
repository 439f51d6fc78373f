#pragma once

// A run's matching, as its plan has it: the protected words, each once,
// as given, and names matched against them, one at a time or a batch at
// once, each match with its entry text.

#include "BrandFinder.h"
#include "Hash.h"
#include "KeyTable.h"
#include "Lookalikes.h"
#include "NameMatcher.h"
#include "Names.h"
#include "Plan.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace typonaut {

// What names matched, with the text that records show: each match's
// entry (a domain's ending in the name's suffix) back to back in `text`.
// With --contains a brand found inside a name is a match too: its entry
// is the piece of the name's base where the brand stands.
struct NameMatches {
    // Where a brand stands inside a name, as records say it.
    struct Contained {
        std::size_t begin = 0, end = 0; // code points of the name's base, [begin, end)
        bool labels = false;            // whole labels in front of another domain
        unsigned edits = 0;
        Origin second;                  // the second edit, when two
        std::size_t readings = 0;       // lookalike readings used
        std::size_t readingsAt = 0, readingsSize = 0; // their text, in text
        unsigned score = 0;
    };
    struct Match {
        std::size_t name = 0; // in the batch
        std::size_t word = 0; // numbered from 0 in the order added
        Reason reason = Reason::Edit;
        Origin origin;
        std::size_t entry = 0, entrySize = 0; // in text
        std::size_t suffixAt = 0, suffixSize = 0; // the name's suffix, in text
        std::optional<Contained> contained;
    };
    std::vector<Match> matches; // in the order of the names
    std::string text;
    std::vector<std::size_t> notText; // the names that are not text

    std::string_view entry(const Match &m) const { return std::string_view(text).substr(m.entry, m.entrySize); }
    std::string_view suffix(const Match &m) const { return std::string_view(text).substr(m.suffixAt, m.suffixSize); }
    std::string_view readings(const Contained &c) const
    {
        return std::string_view(text).substr(c.readingsAt, c.readingsSize);
    }
    void clear()
    {
        matches.clear();
        text.clear();
        notText.clear();
    }
};

class Matching
{
public:
    // The protected words, gathered one at a time; the matcher is made of
    // them all at once.
    class Words
    {
    public:
        // Both must outlive the matching.
        Words(const Plan &plan, const Names &names);

        // Adds a word as given, when it can be one (Taken); a word given
        // again counts once, and is Ok.
        Names::WordForm add(std::string_view word);
        std::size_t size() const { return given_.size(); }
        // A line of an allowlist: a name whose containment matches, and its
        // subdomains', are never reported. Blank lines and '#' comments are
        // skipped; false when it is not text.
        bool allow(std::string_view line);

    private:
        friend class Matching;
        const Plan &plan_;
        const Names &names_;
        // With --contains: the brands (the words' bases), the protected
        // names and the allowed ones, compared.
        std::vector<Characters> brands_;
        std::vector<std::string> protected_, allowed_;
        NameMatcher::Words words_;
        // Whether the word was given before; else adds its slot.
        bool given(std::string_view word, std::uint64_t hash);
        void remember(std::uint64_t hash, std::size_t index);

        std::deque<std::string> given_;
        // The words given, by their hash: in each slot the high half of
        // the hash and one more than the word's index, 0 when empty. Flat,
        // not a node a word: with a million words the nodes took longer
        // to make and let go than the index.
        std::vector<std::uint64_t> seen_;
    };

    // A file that --contains reads and could not: which (`what`, the
    // table of lookalikes or the dictionary) and why.
    struct Unreadable : std::runtime_error {
        Unreadable(std::string what, const std::string &why) : std::runtime_error(why), what_(std::move(what)) {}
        std::string what_;
    };

    // Throws Unreadable.
    explicit Matching(Words &&words);
    // The finder holds the dictionary's address: a Matching stays where
    // it was made.
    Matching(const Matching &) = delete;
    Matching &operator=(const Matching &) = delete;

    // With --contains, how a name's base reads with lookalikes (ReadText):
    // brands are looked for in that reading too. The plan's table of
    // lookalikes sets it; set before any matching; called from each
    // matching thread at once.
    using Reader = std::function<void(std::string_view base, ReadText &read)>;
    void setReader(Reader reader) { reader_ = std::move(reader); }

    // What matching one name needs besides the words: a thread that
    // matches while others do too uses a Scratch of its own.
    class Scratch
    {
        friend class Matching;
        NameMatcher::Scratch matcher_;
        std::vector<NameMatch> matches_;
        std::vector<std::size_t> notText_;
        BrandFinder::Scratch finder_;
        Characters base_;
        std::vector<std::size_t> starts_; // of the base's code points, then its size
        std::vector<BrandOccurrence> found_;
        ReadText read_;
    };

    // A protected word as it was given.
    std::string_view word(std::size_t i) const { return words_[i]; }
    std::size_t words() const { return words_.size(); }

    // Adds to `found` what `name` matches; false when it is not text
    // (strict UTF-8 unless bytes). Any number of threads may match at
    // once, each with its own scratch.
    bool match(std::string_view name, Scratch &scratch, NameMatches &found) const;
    // The same for each of `names` at once, numbered from 0, which hides
    // the wait for memory when the index is large.
    void matchBatch(std::span<const std::string_view> names, Scratch &scratch, NameMatches &found) const;

private:
    // Compared forms, looked up by their hash: nearly every name is none
    // of them, and the hash's bits say so from the cache.
    class NameSet
    {
    public:
        explicit NameSet(std::vector<std::string> names);
        // Whether `form` is one of the names or a subdomain of one: only
        // ends as long as the longest name are looked up, so that a name
        // of many labels costs no more than its last ones.
        bool under(std::string_view form) const;

    private:
        bool contains(std::string_view form) const;
        std::vector<std::string> names_;
        KeyTable byHash_;
        std::size_t longest_ = 0;
    };
    struct Begun;
    static Begun BeginContaining(Words &words);
    Matching(Words &words, Begun begun);
    void contained(std::size_t name, std::span<const NameMatch> whole, Scratch &scratch, NameMatches &found) const;
    void append(const NameMatch &match, NameMatches &found) const;

    const Plan &plan_;
    std::deque<std::string> words_;
    NameMatcher matcher_;
    std::optional<BrandFinder> finder_;
    NameSet protected_{{}}, allowed_{{}};
    std::unique_ptr<Lookalikes> ownLookalikes_;
    std::unique_ptr<Dictionary> dictionary_;
    Reader reader_;
};

} // namespace typonaut
