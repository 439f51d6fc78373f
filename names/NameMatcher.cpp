/*
 * Finds the words that a name resembles, by a small edit, by the same base under another suffix,
 * or by an equal confusable key. Words are gathered first and then handed over to the matcher,
 * which indexes their keys. A batch prepares every name into shared scratch arrays, runs the edit
 * matcher once over the probes of all of them, and then looks up the keys name by name. The
 * parallel arrays are tied together by position, so the order in which they are filled matters
 * throughout.
 */
#include "NameMatcher.h"

#include <algorithm>

namespace typonaut {

NameMatcher::Words::Words(const Names &names, PackedLetters letters, bool bytes)
    : names_(names), bytes_(bytes), matcher_(std::move(letters))
{
}

// Uses buffers of its own for the one word; a caller with many can pass the same ones to the other
// overload.
Names::WordForm NameMatcher::Words::add(std::string_view word)
{
    std::string compared;
    DomainParts parts;
    return add(word, compared, parts);
}

Names::WordForm NameMatcher::Words::add(std::string_view word, std::string &compared, DomainParts &parts)
{
    const Names::WordForm form = names_.wordForm(word, compared, parts);
    if (!Taken(form))
        return form;
    // Comes before anything is stored. A word's number is its place in the matcher and in each
    // list of facts, so a word refused halfway would shift those after it.
    if (!ToCharacters(parts.base, bytes_, characters_))
        return Names::WordForm::NotUtf8;
    matcher_.add(characters_);
    // In the units of ToCharacters; prepare counts a tail in the same ones to know when to stop.
    facts_.longestBase = std::max(facts_.longestBase, characters_.size());
    if (names_.options().domain) {
        facts_.bases.emplace_back(parts.base);
        facts_.suffixes.emplace_back(parts.suffix);
    }
    if (names_.options().confusables) {
        names_.confusableKey(parts.base, key_);
        facts_.keys.push_back(key_);
        // In bytes of the key. prepare uses it as a limit only where keys can be joined.
        facts_.longestKey = std::max(facts_.longestKey, key_.size());
    }
    return form;
}

NameMatcher::NameMatcher(Words &&words)
    : names_(words.names_), bytes_(words.bytes_), matcher_(std::move(words.matcher_)), facts_(std::move(words.facts_))
{
    // The ids in the index are positions in `facts_.keys`, so that list must stay as it is from
    // here on.
    if (names_.options().confusables)
        byKey_.build(facts_.keys);
    // Case folding maps each character alone, and so does a skeleton, of
    // the text in NFD, which an ASCII character (a starter) divides: the
    // key of a dot, when ASCII, divides the keys of the text around it.
    names_.confusableKey(".", dotKey_);
    // When false, prepare makes the key of each tail from its whole text and sets no limit on its
    // length.
    keysJoin_ = !dotKey_.empty() && IsAscii(dotKey_);
}

namespace {

// Two hashes that differ in the lowest bit become one. That costs a comparison and no wrong match,
// as byKey compares the keys themselves.
std::uint64_t KeyHash(std::string_view key)
{
    // Never 0, which marks an empty slot.
    return HashOf(key) | 1;
}

} // namespace

// Sorting brings equal hashes together, so each has one slot and a run in `ids_`. Keys 0 and 2
// with hash A and key 1 with a greater hash B give ids 0, 2, 1 and the runs [0, 2) and [2, 3).
void NameMatcher::KeyIndex::build(const std::vector<std::string> &keys)
{
    std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed;
    for (std::size_t id = 0; id < keys.size(); ++id)
        keyed.emplace_back(KeyHash(keys[id]), std::uint32_t(id));
    std::sort(keyed.begin(), keyed.end());
    // A power of two, so that a mask can wrap the position, and at least twice the keys: 100 keys
    // take 256 slots. The empty half is what ends the search in find.
    std::size_t capacity = 16;
    while (capacity < 2 * keyed.size())
        capacity *= 2;
    slots_.assign(capacity, Slot{});
    filter_.assign(FilterBits / 64, 0);
    ids_.clear();
    for (std::size_t i = 0; i < keyed.size();) {
        const std::uint64_t hash = keyed[i].first;
        const auto begin = std::uint32_t(ids_.size());
        for (; i < keyed.size() && keyed[i].first == hash; ++i)
            ids_.push_back(keyed[i].second);
        std::size_t at = hash & (capacity - 1);
        while (slots_[at].hash != 0)
            at = (at + 1) & (capacity - 1);
        slots_[at] = {hash, begin, std::uint32_t(ids_.size())};
        // The top 16 bits, 0 to 65535, so FilterBits may not be smaller than 65536. find has to
        // use the same shift.
        const std::size_t bit = hash >> 48;
        filter_[bit / 64] |= std::uint64_t(1) << (bit % 64);
    }
}

std::span<const std::uint32_t> NameMatcher::KeyIndex::find(std::uint64_t hash) const
{
    const std::size_t bit = hash >> 48;
    // The test for no slots comes first: before build there is no filter to look into.
    if (slots_.empty() || !(filter_[bit / 64] >> (bit % 64) & 1))
        return {};
    // Has no bound of its own; it ends at the hash or at an empty slot, and build leaves at least
    // half of them empty.
    for (std::size_t at = hash & (slots_.size() - 1);; at = (at + 1) & (slots_.size() - 1)) {
        const Slot &slot = slots_[at];
        if (slot.hash == hash)
            return std::span(ids_).subspan(slot.begin, slot.end - slot.begin);
        if (slot.hash == 0)
            return {};
    }
}

namespace {

// Marks a word seen for this name; false when it already was. A name
// matches few words: a list of them beats a mark for each of a million.
bool FirstSeen(std::vector<std::uint32_t> &seen, std::size_t word)
{
    // A plain search, so its cost grows with the words already matched for this name.
    if (std::find(seen.begin(), seen.end(), std::uint32_t(word)) != seen.end())
        return false;
    seen.push_back(std::uint32_t(word));
    return true;
}

} // namespace

void NameMatcher::byKey(std::string_view part, std::string_view key, std::string_view suffix,
                        Scratch::Name &name) const
{
    for (std::uint32_t word : byKey_.find(KeyHash(key))) {
        // The keys are compared first because FirstSeen also marks the word: with the order turned
        // round, a mere collision of hashes would hide it from a later, true match. The name's
        // number is left 0 for matchBatch to fill in.
        if (facts_.keys[word] == key && FirstSeen(name.seen, word))
            name.matches.push_back({0, word, Reason::Confusable, Origin{}, part, suffix});
    }
}

// Appends one name's tails, keys and probes to the scratch arrays. `prepared` must be an element
// of `scratch.names_`, since its number is worked out from its address. A false result leaves no
// probe behind.
bool NameMatcher::prepare(std::string_view name, Scratch &scratch, Scratch::Name &prepared) const
{
    std::string_view form;
    if (!names_.compared(name, prepared.compared, form))
        return false;
    prepared.form = form;
    // Kept as positions, which stay right while the arrays grow for later names.
    prepared.tails = scratch.tails_.size();
    prepared.probes = scratch.probeNames_.size();
    if (!names_.options().domain) {
        prepared.parts = {form, {}};
        // The form is the one probe, and with confusables its one key.
        scratch.probeNames_.push_back(std::size_t(&prepared - scratch.names_.data()));
        // `probes_` may be longer than this batch needs, so the place is taken from the count of
        // `probeNames_`, not from its end.
        if (scratch.probes_.size() < scratch.probeNames_.size())
            scratch.probes_.emplace_back();
        if (!ToCharacters(form, bytes_, scratch.probes_[scratch.probeNames_.size() - 1])) {
            // Frees the place, so that the next name's probe takes it and the two arrays stay in
            // step.
            scratch.probeNames_.pop_back();
            return false;
        }
        scratch.tails_.push_back(form);
        prepared.edited = prepared.keyed = 1;
        if (names_.options().confusables) {
            if (scratch.tailKeys_.size() < scratch.tails_.size())
                scratch.tailKeys_.resize(scratch.tails_.size());
            names_.confusableKey(form, scratch.tailKeys_[prepared.tails]);
        }
        return true;
    }

    const DomainParts parts = names_.split(form, &scratch.suffixes_);
    prepared.parts = parts;
    // The tails of the base at its labels that are host name parts, from
    // the shortest: a tail is one when each of its labels is, and so none
    // after a label that is not. Only those that a word's list or key may
    // hold are tried, so that the work grows with the name's length alone:
    // an entry is at most one character longer than its word, and a tail's
    // key, made of its labels' keys, grows with each label.
    const std::string_view base = parts.base;
    const bool confusables = names_.options().confusables;
    std::vector<std::string_view> &tails = scratch.tails_;
    std::vector<std::string> &keys = scratch.tailKeys_;
    std::size_t edited = 0, keyed = 0, characters = 0; // tails tried by edit, by key
    // Once false, each stays false. The tails tried by edit are thus the first `edited` of this
    // name and those tried by key the first `keyed`, and two counts are enough to tell them apart.
    bool editing = true, keying = confusables;
    for (std::size_t end = base.size(); !base.empty();) {
        // `end` is 0 when the base begins with a dot; end - 1 would then wrap round. The label
        // comes out empty and the loop stops.
        const std::size_t dot = end == 0 ? std::string_view::npos : base.rfind('.', end - 1);
        const std::size_t begin = dot == std::string_view::npos ? 0 : dot + 1;
        const std::string_view label = base.substr(begin, end - begin);
        if (label.empty() || label.front() == '-' || label.back() == '-')
            break;
        const std::string_view tail = base.substr(begin);
        // One for the dot after the label, except at the last label, then its bytes, or its code
        // points counted as the bytes that are not UTF-8 continuations.
        characters += (end < base.size()) + (bytes_ ? label.size()
                                                    : std::size_t(std::count_if(label.begin(), label.end(), [](char c) {
                                                          return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
                                                      })));
        // With a longest base of 5, a tail of 6 characters is still tried and one of 7 is not.
        editing = editing && characters <= facts_.longestBase + 1;
        const std::size_t at = tails.size();
        if (keying) {
            if (keys.size() <= at)
                keys.resize(at + 1);
            // Bound after the resize, which may move the strings.
            std::string &key = keys[at];
            // The key of the tail before is extended by one label, which saves making the whole
            // again. The shortest tail has none before it: the entry at at - 1 would be another
            // name's.
            if (keysJoin_ && at > prepared.tails) {
                names_.confusableKey(label, key);
                (key += dotKey_) += keys[at - 1];
            } else {
                names_.confusableKey(tail, key);
            }
            // Without joining, a longer tail's key is not known to be longer, so keys go on being
            // tried.
            keying = !keysJoin_ || key.size() <= facts_.longestKey;
        }
        if (!editing && !keying)
            break;
        tails.push_back(tail);
        edited += editing;
        keyed += keying;
        if (begin == 0)
            break;
        end = dot;
    }
    prepared.edited = edited;
    prepared.keyed = keyed;
    // Longest first: a word takes the first that matches it.
    for (std::size_t t = edited; t-- > 0;) {
        // Tail t becomes the name's probe edited - 1 - t, and matchBatch turns that round: of two
        // tails, the longer is probe 0 and the shorter probe 1.
        scratch.probeNames_.push_back(std::size_t(&prepared - scratch.names_.data()));
        if (scratch.probes_.size() < scratch.probeNames_.size())
            scratch.probes_.emplace_back();
        ToCharacters(tails[prepared.tails + t], bytes_, scratch.probes_[scratch.probeNames_.size() - 1]);
    }
    return true;
}

// A batch of one, so matches carry the name number 0 and `matches` is emptied first.
bool NameMatcher::match(std::string_view name, Scratch &scratch, std::vector<NameMatch> &matches) const
{
    std::vector<std::size_t> notText;
    matchBatch(std::span(&name, 1), scratch, matches, notText);
    return notText.empty();
}

void NameMatcher::matchBatch(std::span<const std::string_view> names, Scratch &scratch,
                             std::vector<NameMatch> &matches, std::vector<std::size_t> &notText) const
{
    matches.clear();
    notText.clear();
    // Sized before the first prepare, which relies on these elements staying where they are. It
    // does not shrink, so the buffers inside serve later batches.
    if (scratch.names_.size() < names.size())
        scratch.names_.resize(names.size());
    // The keys and the probes are not cleared: their old strings are overwritten in place, and
    // what lies past the counts must not be read.
    scratch.tails_.clear();
    scratch.probeNames_.clear();
    const bool domain = names_.options().domain;
    std::vector<bool> text(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        Scratch::Name &prepared = scratch.names_[i];
        prepared.matches.clear();
        prepared.seen.clear();
        text[i] = prepare(names[i], scratch, prepared);
        if (!text[i])
            notText.push_back(i);
    }
    // Made once the last prepare has run, as `probes_` may grow until then. Entries beyond the
    // count can be left over from an earlier batch.
    scratch.probeViews_.assign(scratch.probes_.begin(), scratch.probes_.begin() + std::ptrdiff_t(scratch.probeNames_.size()));
    matcher_.matchBatch(scratch.probeViews_, scratch.matcher_, [&](std::size_t probe, std::size_t word, const Origin &origin) {
        const std::size_t i = scratch.probeNames_[probe];
        Scratch::Name &name = scratch.names_[i];
        // A name's probes are its tails, longest first.
        const std::string_view part = scratch.tails_[name.tails + name.edited - 1 - (probe - name.probes)];
        // A name has a single probe here, so the word is noted without a search; the note keeps
        // byKey from adding it again.
        if (!domain) {
            name.matches.push_back({i, word, Reason::Edit, origin, part, {}});
            name.seen.push_back(std::uint32_t(word));
            return;
        }
        // Several tails of one name may match the same word, and the first reported is kept.
        if (!FirstSeen(name.seen, word))
            return;
        // With the word's base "ebay" and suffix "com", a part "ebay" under "net" is a Suffix
        // match, while "ebey" under "net" is an Edit. The same base with the same suffix is an
        // Edit as well.
        const bool otherSuffix = part == facts_.bases[word] && name.parts.suffix != facts_.suffixes[word];
        name.matches.push_back({i, word, otherSuffix ? Reason::Suffix : Reason::Edit, origin, part, name.parts.suffix});
    });
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!text[i])
            continue;
        Scratch::Name &name = scratch.names_[i];
        if (names_.options().confusables) {
            const std::size_t edits = name.matches.size();
            // Longest first as with the probes, so a word whose key fits takes the longest tail.
            // Words already matched by edit keep that reason.
            for (std::size_t t = name.keyed; t-- > 0;)
                byKey(scratch.tails_[name.tails + t], scratch.tailKeys_[name.tails + t], name.parts.suffix, name);
            // Fills in the number that byKey left as 0, for the matches it added alone.
            for (std::size_t m = edits; m < name.matches.size(); ++m)
                name.matches[m].name = i;
        }
        // Puts matches by edit and by key into one order, so the result runs by name and, within a
        // name, by word.
        std::stable_sort(name.matches.begin(), name.matches.end(),
                         [](const NameMatch &a, const NameMatch &b) { return a.word < b.word; });
        matches.insert(matches.end(), name.matches.begin(), name.matches.end());
    }
}

} // namespace typonaut
