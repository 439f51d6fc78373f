#pragma once

// A run's matching, as its plan has it: the protected words, each once,
// as given, and names matched against them, one at a time or a batch at
// once, each match with its entry text.

#include "NameMatcher.h"
#include "Names.h"
#include "Plan.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace typonaut {

// What names matched, with the text that records show: each match's
// entry (a domain's ending in the name's suffix) back to back in `text`.
struct NameMatches {
    struct Match {
        std::size_t name = 0; // in the batch
        std::size_t word = 0; // numbered from 0 in the order added
        Reason reason = Reason::Edit;
        Origin origin;
        std::size_t entry = 0, entrySize = 0; // in text
        std::size_t suffixSize = 0;           // the entry's last bytes
    };
    std::vector<Match> matches; // in the order of the names
    std::string text;
    std::vector<std::size_t> notText; // the names that are not text

    std::string_view entry(const Match &m) const { return std::string_view(text).substr(m.entry, m.entrySize); }
    std::string_view suffix(const Match &m) const
    {
        return entry(m).substr(m.entrySize - m.suffixSize);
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

    private:
        friend class Matching;
        const Plan &plan_;
        NameMatcher::Words words_;
        // A deque, so that the views of `seen_` stay put.
        std::deque<std::string> given_;
        std::unordered_set<std::string_view> seen_;
    };

    explicit Matching(Words &&words);

    // What matching one name needs besides the words: a thread that
    // matches while others do too uses a Scratch of its own.
    class Scratch
    {
        friend class Matching;
        NameMatcher::Scratch matcher_;
        std::vector<NameMatch> matches_;
        std::vector<std::size_t> notText_;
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
    const Plan &plan_;
    std::deque<std::string> words_;
    NameMatcher matcher_;
};

} // namespace typonaut
