/*
 * Finds the protected words that a name matches, by edit through matcher_ and by equal confusable
 * key through byKey_. Words are added first, then build sizes the marks that match relies on. Each
 * match call takes a new stamp, and a word marked with it is not reported again, so edits, tried
 * first, win over keys.
 */
#include "NameMatcher.h"

#include <algorithm>

namespace typonaut {

NameMatcher::NameMatcher(const Names &names, PackedLetters letters, bool bytes)
    : names_(names), bytes_(bytes), matcher_(std::move(letters))
{
}

Names::WordForm NameMatcher::add(std::string_view word)
{
    std::string compared;
    DomainParts parts;
    const Names::WordForm form = names_.wordForm(word, compared, parts);
    if (form != Names::WordForm::Ok)
        return form;
    if (!ToCharacters(parts.base, bytes_, characters_))
        return Names::WordForm::NotUtf8;
    // This index is what byKey_ holds and what matches report, so words_ and matcher_ must grow
    // together; the rejections above return before either changes.
    const auto id = std::uint32_t(words_.size());
    matcher_.add(characters_);
    if (names_.options().confusables) {
        names_.confusableKey(parts.base, key_);
        byKey_[key_].push_back(id);
    }
    words_.push_back({std::string(parts.base), std::string(parts.suffix)});
    return form;
}

void NameMatcher::build()
{
    matcher_.build();
    seenAt_.assign(words_.size(), 0);
}

bool NameMatcher::seen(std::size_t word)
{
    if (seenAt_[word] == stamp_)
        return true;
    seenAt_[word] = stamp_;
    return false;
}

void NameMatcher::byEdit(std::string_view part, std::string_view suffix, std::vector<NameMatch> &matches)
{
    ToCharacters(part, bytes_, characters_);
    matcher_.match(characters_, [&](std::size_t word, const Origin &origin) {
        if (seen(word))
            return;
        const Word &w = words_[word];
        // With paypal.com protected, paypal.net has the same base but another suffix and so counts
        // as Suffix.
        const bool otherSuffix = names_.options().domain && part == w.base && suffix != w.suffix;
        matches.push_back({word, otherSuffix ? Reason::Suffix : Reason::Edit, origin, part, suffix});
    });
}

void NameMatcher::byKey(std::string_view part, std::string_view suffix, std::vector<NameMatch> &matches)
{
    names_.confusableKey(part, key_);
    const auto found = byKey_.find(key_);
    if (found == byKey_.end())
        return;
    for (std::uint32_t word : found->second) {
        if (!seen(word))
            matches.push_back({word, Reason::Confusable, Origin{}, part, suffix});
    }
}

bool NameMatcher::match(std::string_view name, std::vector<NameMatch> &matches)
{
    matches.clear();
    // When the stamp wraps to 0, old marks could equal coming stamps, so all are cleared and
    // counting restarts at 1, as 0 means never seen.
    if (++stamp_ == 0) {
        std::fill(seenAt_.begin(), seenAt_.end(), 0);
        stamp_ = 1;
    }
    std::string_view form;
    if (!names_.compared(name, compared_, form))
        return false;
    if (!names_.options().domain) {
        if (!ToCharacters(form, bytes_, characters_))
            return false;
        matcher_.match(characters_, [&](std::size_t word, const Origin &origin) {
            matches.push_back({word, Reason::Edit, origin, form, {}});
            // Marked here so that byKey passes over words an edit already gave.
            seenAt_[word] = stamp_;
        });
        if (names_.options().confusables) {
            const std::size_t edits = matches.size();
            byKey(form, {}, matches);
            // Merging needs both runs in word order: byKey's ids ascend because add appends them,
            // and the edits must arrive so from matcher_.
            std::inplace_merge(matches.begin(), matches.begin() + std::ptrdiff_t(edits), matches.end(),
                               [](const NameMatch &a, const NameMatch &b) { return a.word < b.word; });
        }
        return true;
    }

    const DomainParts parts = names_.split(form);
    // The tails of the base at its labels, longest first; a tail is a
    // host name part when each of its labels is.
    std::vector<std::string_view> &tails = tails_;
    tails.clear();
    // For the base "login.paypal" the tails are "login.paypal" and "paypal"; an empty base gets
    // one round and yields none.
    for (std::size_t begin = 0; begin < parts.base.size() || begin == 0;) {
        const std::string_view tail = parts.base.substr(begin);
        if (!tail.empty() && IsHostPart(tail))
            tails.push_back(tail);
        const std::size_t dot = parts.base.find('.', begin);
        if (dot == std::string_view::npos)
            break;
        begin = dot + 1;
    }
    // Every tail is tried by edit before any by key, so an edit of a short tail beats a confusable
    // longer one.
    for (std::string_view tail : tails)
        byEdit(tail, parts.suffix, matches);
    if (names_.options().confusables) {
        for (std::string_view tail : tails)
            byKey(tail, parts.suffix, matches);
    }
    // Matches were gathered tail by tail, so word order has to be restored.
    std::stable_sort(matches.begin(), matches.end(),
                     [](const NameMatch &a, const NameMatch &b) { return a.word < b.word; });
    return true;
}

} // namespace typonaut
