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
    if (form == Names::WordForm::Ok)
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

bool Matching::match(std::string_view name, std::size_t number, Scratch &scratch,
                     NameMatches &found) const
{
    std::vector<NameMatch> &matches = scratch.matches_;
    if (!matcher_.match(name, scratch.matcher_, matches))
        return false;
    for (const NameMatch &match : matches) {
        NameMatches::Match &m = found.matches.emplace_back();
        m.name = number;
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
    return true;
}

void Matching::matchBatch(std::span<const std::string_view> names, Scratch &scratch,
                          NameMatches &found) const
{
    for (std::size_t i = 0; i < names.size(); ++i)
        match(names[i], i, scratch, found);
}

} // namespace typonaut
