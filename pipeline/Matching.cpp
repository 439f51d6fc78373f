#include "Matching.h"

namespace typonaut {

Matching::Words::Words(const Plan &plan, const Names &names)
    : plan_(plan), words_(names, plan.alphabet.packed(), plan.bytes)
{
}

Names::WordForm Matching::Words::add(std::string_view word)
{
    if (seen_.contains(word))
        return Names::WordForm::Ok;
    const Names::WordForm form = words_.add(word);
    if (Taken(form))
        seen_.emplace(given_.emplace_back(word));
    return form;
}

namespace {

// The words as given, once the set that found repeated ones is let go:
// with a million words it takes more than the index being made next.
std::deque<std::string> Given(std::deque<std::string> &given, std::unordered_set<std::string_view> &seen)
{
    std::unordered_set<std::string_view>().swap(seen);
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
