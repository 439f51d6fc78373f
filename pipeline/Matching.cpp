#include "Matching.h"

#include "Hash.h"

#include <algorithm>

namespace typonaut {

Matching::Words::Words(const Plan &plan, const Names &names)
    : plan_(plan), words_(names, plan.alphabet.packed(), plan.bytes)
{
}

void Matching::Words::remember(std::uint64_t hash, std::size_t index)
{
    const std::size_t mask = seen_.size() - 1;
    std::size_t s = hash & mask;
    while (seen_[s] != 0)
        s = (s + 1) & mask;
    seen_[s] = (hash >> 32 << 32) | (index + 1);
}

bool Matching::Words::given(std::string_view word, std::uint64_t hash)
{
    if (seen_.empty())
        return false;
    const std::size_t mask = seen_.size() - 1;
    for (std::size_t s = hash & mask; seen_[s] != 0; s = (s + 1) & mask) {
        if (seen_[s] >> 32 == hash >> 32 && given_[(seen_[s] & 0xFFFFFFFF) - 1] == word)
            return true;
    }
    return false;
}

Names::WordForm Matching::Words::add(std::string_view word)
{
    const std::uint64_t hash = HashOf(word);
    if (given(word, hash))
        return Names::WordForm::Ok;
    const Names::WordForm form = words_.add(word);
    if (form != Names::WordForm::Ok)
        return form;
    // At most half full.
    if (2 * (given_.size() + 1) > seen_.size()) {
        seen_.assign(std::max<std::size_t>(64, 2 * seen_.size()), 0);
        for (std::size_t i = 0; i < given_.size(); ++i)
            remember(HashOf(given_[i]), i);
    }
    given_.emplace_back(word);
    remember(hash, given_.size() - 1);
    return form;
}

namespace {

// The words as given, once the table that found repeated ones is let go:
// with a million words it takes much of what the index being made next
// does.
std::deque<std::string> Given(std::deque<std::string> &given, std::vector<std::uint64_t> &seen)
{
    std::vector<std::uint64_t>().swap(seen);
    return std::move(given);
}

} // namespace

Matching::Matching(Words &&words)
    : plan_(words.plan_), words_(Given(words.given_, words.seen_)), matcher_(std::move(words.words_))
{
}

bool Matching::match(std::string_view name, Scratch &scratch, NameMatches &found) const
{
    const std::size_t notText = found.notText.size();
    matchBatch(std::span(&name, 1), scratch, found);
    return found.notText.size() == notText;
}

void Matching::matchBatch(std::span<const std::string_view> names, Scratch &scratch, NameMatches &found) const
{
    matcher_.matchBatch(names, scratch.matcher_, scratch.matches_, scratch.notText_);
    found.notText.insert(found.notText.end(), scratch.notText_.begin(), scratch.notText_.end());
    for (const NameMatch &match : scratch.matches_) {
        NameMatches::Match &m = found.matches.emplace_back();
        m.name = match.name;
        m.word = match.word;
        m.reason = match.reason;
        m.origin = match.origin;
        m.entry = found.text.size();
        found.text += match.part;
        if (plan_.compare.domain)
            (found.text += '.') += match.suffix;
        m.entrySize = found.text.size() - m.entry;
        m.suffixSize = match.suffix.size();
    }
}

} // namespace typonaut
