/*
 * Gathers protected words, turns them into an index, and matches names against it, writing each
 * match's text into one growing string. Words are added first; constructing the matching then
 * consumes them, making the matcher on the calling thread while a finder of brands inside names,
 * and its dictionary, may be made on others. A batch goes through the matcher, and with --contains
 * each name that is text is then searched for brands, the two kinds of match being merged in word
 * order. After construction the matching is only read; what changes while names are matched lies
 * in the caller's scratch, the caller's results and a buffer of each thread. A word's number ties
 * everything together: the given words, the brands and the matches all count from 0 in the order
 * of adding.
 */
#include "Matching.h"

#include "Hash.h"

#include <algorithm>
#include <bit>
#include <future>
#include <memory>
#include <system_error>

namespace typonaut {

Matching::Words::Words(const Plan &plan, const Names &names)
    : plan_(plan), names_(names), words_(names, plan.alphabet.packed(), plan.bytes)
{
}

namespace {

// A word's slot holds the high half of its hash, which also says where
// its place is: the table grows by one reading of the old in order, with
// no word hashed again. The matcher takes fewer than 2^31 words, so the
// table has at most 2^32 slots.
std::size_t Place(std::uint64_t slot, std::size_t size)
{
    // Takes the top bits of the hash's high half: with 64 slots the shift is 32 - 6 = 26, which
    // leaves 6 bits, 0 to 63. The size must be a power of two.
    return std::size_t(slot >> 32) >> (32 - std::countr_zero(size));
}

void Put(std::vector<std::uint64_t> &seen, std::uint64_t slot)
{
    // The mask wraps the search round the end, which again needs a power of two. The loop stops
    // only at an empty slot, so the table must never be full.
    const std::size_t mask = seen.size() - 1;
    std::size_t s = Place(slot, seen.size());
    while (seen[s] != 0)
        s = (s + 1) & mask;
    seen[s] = slot;
}

} // namespace

void Matching::Words::remember(std::uint64_t hash, std::size_t index)
{
    // One more than the index keeps the first word's slot from being 0, which would read as empty.
    Put(seen_, (hash >> 32 << 32) | (index + 1));
}

bool Matching::Words::given(std::string_view word, std::uint64_t hash)
{
    // Before the first word there is no table, and a size of 0 would give Place a shift out of
    // range.
    if (seen_.empty())
        return false;
    const std::size_t mask = seen_.size() - 1;
    for (std::size_t s = Place(hash, seen_.size()); seen_[s] != 0; s = (s + 1) & mask) {
        // The hash's high half rules out nearly all other words cheaply; equal halves do not prove
        // equal words, so the text decides.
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
    std::string compared;
    DomainParts parts;
    const Names::WordForm form = words_.add(word, compared, parts);
    // A refused word is not remembered, so given again it is judged again and gets its refusal,
    // not Ok.
    if (!Taken(form))
        return form;
    // At most half full.
    if (2 * (given_.size() + 1) > seen_.size()) {
        // The first word makes 64 slots; the 33rd, as 2 * 33 > 64, makes 128. Slots must be placed
        // anew, since one more bit of the hash now counts.
        std::vector<std::uint64_t> seen(std::max<std::size_t>(64, 2 * seen_.size()));
        for (const std::uint64_t slot : seen_) {
            if (slot != 0)
                Put(seen, slot);
        }
        seen_ = std::move(seen);
    }
    given_.emplace_back(word);
    remember(hash, given_.size() - 1);
    // One brand for each word taken, so that a brand's number is its word's number, which
    // contained() relies on. The protected name runs from the base's first byte to the suffix's
    // last, dot included, as both are views into one text.
    if (plan_.contains) {
        ToCharacters(parts.base, false, brands_.emplace_back());
        protected_.emplace_back(parts.base.data(), parts.suffix.data() + parts.suffix.size() - parts.base.data());
    }
    return form;
}

bool Matching::Words::allow(std::string_view line)
{
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos || line[first] == '#')
        return true;
    // "  a.com\r" has its first character at 2 and its last at 6, so 6 + 1 - 2 = 5 bytes are kept.
    // A '#' further on stays part of the name.
    line = line.substr(first, line.find_last_not_of(" \t\r") + 1 - first);
    std::string compared;
    std::string_view form;
    if (!names_.compared(line, compared, form))
        return false;
    allowed_.emplace_back(form);
    return true;
}

namespace {

// The words as given, once the table that found repeated ones is let go:
// with a million words it takes much of what the index being made next
// does.
std::deque<std::string> Given(std::deque<std::string> &given, std::vector<std::uint64_t> &seen)
{
    // Swapping with an empty vector gives the memory back at once; clear() would keep it.
    std::vector<std::uint64_t>().swap(seen);
    return std::move(given);
}

} // namespace

namespace {

// Runs `make` on a thread of its own or, where no thread can be had, once
// its result is asked for. Held apart, as a thread that could not be
// made may have taken what `make` holds.
template <class Make>
auto Begin(Make make)
{
    const auto held = std::make_shared<Make>(std::move(make));
    try {
        return std::async(std::launch::async, [held] { return (*held)(); });
    } catch (const std::system_error &) {
        // Deferred, the work runs inside get(), on the thread that asks, so callers need not know
        // which way was taken.
        return std::async(std::launch::deferred, [held] { return (*held)(); });
    }
}

} // namespace

// The dictionary and the finder, begun before the matcher so that the
// three are made at once.
struct Matching::Begun {
    // Declared first and so destroyed last: a future of std::async waits for its thread when
    // destroyed, so a finder still being made cannot outlive the dictionary it points to.
    std::unique_ptr<Dictionary> dictionary;
    std::future<Dictionary> loading;
    std::future<BrandFinder> finding;
};

Matching::Begun Matching::BeginContaining(Words &words)
{
    Begun begun;
    if (!words.plan_.contains)
        return begun;
    BrandRules rules;
    rules.edits = words.plan_.edits;
    // Words decide for every brand: what is joined to a short one, and
    // whether a run of letters is a word of its own.
    if (!words.brands_.empty()) {
        // Read while the finder, which does not look at it yet, is made.
        begun.dictionary = std::make_unique<Dictionary>(std::span<const std::string>{});
        // The finder is given the address of a dictionary that is still empty; the constructor
        // fills that same object later.
        rules.dictionary = begun.dictionary.get();
        begun.loading = Begin([path = words.plan_.dictionary] { return Dictionary::Load(path); });
    }
    const Names &names = words.names_;
    rules.suffix = [&names](std::string_view label) { return names.isListed(label); };
    begun.finding = Begin([brands = std::move(words.brands_), rules = std::move(rules),
                           &alphabet = words.plan_.alphabet]() mutable {
        return BrandFinder(std::move(brands), std::move(rules), alphabet);
    });
    return begun;
}

// The argument is evaluated before the other constructor starts, so the threads are already at
// work while it makes the matcher.
Matching::Matching(Words &&words) : Matching(words, BeginContaining(words)) {}

Matching::Matching(Words &words, Begun begun)
    : plan_(words.plan_), words_(Given(words.given_, words.seen_)), matcher_(std::move(words.words_)),
      dictionary_(std::move(begun.dictionary))
{
    if (!plan_.contains)
        return;
    // Waits for the finder, and throws here what making it threw. This comes before the dictionary
    // is filled, so that nothing is still being made with it when it changes.
    finder_.emplace(begun.finding.get());
    if (begun.loading.valid()) {
        try {
            *dictionary_ = begun.loading.get();
        } catch (const std::runtime_error &error) {
            throw Unreadable("the dictionary", error.what());
        }
    }
    protected_ = NameSet(std::move(words.protected_));
    allowed_ = NameSet(std::move(words.allowed_));
    const Lookalikes *table = &Lookalikes::Held();
    if (plan_.lookalikes) {
        try {
            ownLookalikes_ = std::make_unique<Lookalikes>(*plan_.lookalikes);
        } catch (const std::runtime_error &error) {
            throw Unreadable("the table of lookalikes", error.what());
        }
        table = ownLookalikes_.get();
    }
    reader_ = [table](std::string_view base, ReadText &read) {
        // One buffer for each thread, as matching threads call the reader at once. The swaps below
        // leave it the caller's former vectors, whose room can be used again.
        thread_local Lookalikes::Read made;
        table->read(base, made);
        ToCharacters(made.text, false, read.text);
        // Taken over, not copied: a name of many readings holds them once.
        read.from.swap(made.from);
        read.readings.swap(made.readings);
    };
}

bool Matching::match(std::string_view name, Scratch &scratch, NameMatches &found) const
{
    // `found` may hold earlier names' results, so growth is the test, not emptiness. Each name
    // matched this way is numbered 0.
    const std::size_t notText = found.notText.size();
    matchBatch(std::span(&name, 1), scratch, found);
    return found.notText.size() == notText;
}

Matching::NameSet::NameSet(std::vector<std::string> names) : names_(std::move(names))
{
    for (std::size_t i = 0; i < names_.size(); ++i) {
        byHash_.add(HashOf(names_[i]), std::uint32_t(i));
        longest_ = std::max(longest_, names_[i].size());
    }
    byHash_.finish();
}

bool Matching::NameSet::contains(std::string_view form) const
{
    bool found = false;
    byHash_.find(HashOf(form), [&](std::uint32_t i) { found = found || names_[i] == form; });
    return found;
}

bool Matching::NameSet::under(std::string_view form) const
{
    if (names_.empty())
        return false;
    std::size_t at = 0;
    // With a longest name of 11 bytes, "a.b.example.com" (15) is searched for a dot from 3 on, and
    // the first end tried is "example.com" at 4. Longer ends cannot be in the set.
    if (form.size() > longest_) {
        const std::size_t dot = form.find('.', form.size() - longest_ - 1);
        if (dot == std::string_view::npos)
            return false;
        at = dot + 1;
    }
    // Steps from dot to dot, so "badexample.com" is not under "example.com".
    for (;;) {
        if (contains(form.substr(at)))
            return true;
        const std::size_t dot = form.find('.', at);
        if (dot == std::string_view::npos)
            return false;
        at = dot + 1;
    }
}

// Places in the text are kept as offsets, as the string may move when it grows. For "examp1e" and
// "com" under --domain the entry has 11 bytes, and its suffix starts 8 bytes in.
void Matching::append(const NameMatch &match, NameMatches &found) const
{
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
    m.suffixAt = found.text.size() - m.suffixSize;
}

void Matching::contained(std::size_t name, std::span<const NameMatch> whole, Scratch &scratch,
                         NameMatches &found) const
{
    const std::string_view form = scratch.matcher_.form(name);
    const DomainParts parts = scratch.matcher_.parts(name);
    std::vector<BrandOccurrence> &occurrences = scratch.found_;
    occurrences.clear();
    // A protected or allowed name, or one with no base, is not searched, but its whole-name
    // matches are still written below.
    if ((plan_.includeProtected || !protected_.under(form)) && !allowed_.under(form) && !parts.base.empty()) {
        ToCharacters(parts.base, false, scratch.base_);
        if (reader_) {
            reader_(parts.base, scratch.read_);
            finder_->find(scratch.base_, scratch.read_, scratch.finder_, occurrences);
        } else {
            finder_->find(scratch.base_, scratch.finder_, occurrences);
        }
    }
    // Occurrences count code points while the text is cut by bytes. A two-byte letter followed by
    // "a" gives starts 0 and 2, then the size, 3, so that an occurrence reaching the end has an
    // end too.
    std::vector<std::size_t> &starts = scratch.starts_;
    starts.clear();
    for (std::size_t i = 0; i < parts.base.size(); ++i) {
        if ((static_cast<unsigned char>(parts.base[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    }
    starts.push_back(parts.base.size());
    // Both in word order; a word matched as a whole name is not looked
    // for inside it.
    auto w = whole.begin();
    // With whole matches of words 0 and 2 and occurrences of 1 and 2, this writes 0 whole, 1
    // contained, 2 whole.
    for (const BrandOccurrence &o : occurrences) {
        while (w != whole.end() && w->word < o.brand)
            append(*w++, found);
        if (w != whole.end() && w->word == o.brand) {
            append(*w++, found);
            continue;
        }
        NameMatches::Match &m = found.matches.emplace_back();
        m.name = name;
        m.word = o.brand;
        m.origin = o.first;
        m.entry = found.text.size();
        found.text += parts.base.substr(starts[o.begin], starts[o.end] - starts[o.begin]);
        m.entrySize = found.text.size() - m.entry;
        // Unlike in append(), the suffix is stored after the entry and is not part of it.
        m.suffixAt = found.text.size();
        found.text += parts.suffix;
        m.suffixSize = parts.suffix.size();
        NameMatches::Contained c{o.begin, o.end, o.labels, o.edits, o.second, o.readings};
        c.readingsAt = found.text.size();
        if (reader_ && o.readings > 0) {
            // In order, none overlapping: those over the piece are a run.
            const std::vector<ReadText::Reading> &all = scratch.read_.readings;
            // Finds the first reading that ends after the piece begins. For a piece [3, 5), a
            // reading over [1, 2) is passed over and one over [4, 6) is kept, as overlapping in
            // part is enough.
            auto r = std::partition_point(all.begin(), all.end(),
                                          [&](const ReadText::Reading &x) { return x.at + x.size <= o.begin; });
            for (; r != all.end() && r->at < o.end; ++r) {
                if (found.text.size() > c.readingsAt)
                    found.text += ',';
                ((found.text += r->glyph) += '>') += r->reading;
            }
        }
        c.readingsSize = found.text.size() - c.readingsAt;
        // One edit and one reading in whole labels of a long brand give 100 - 25 - 10 = 65. The
        // sum is signed, as it can fall below 0, which then counts as 0.
        const int score = 100 - 25 * int(o.edits) - 10 * int(o.readings) - (o.labels ? 0 : 15) -
                          (finder_->brandSize(o.brand) < LongBrand ? 10 : 0);
        c.score = unsigned(std::max(score, 0));
        m.contained = c;
    }
    for (; w != whole.end(); ++w)
        append(*w, found);
}

void Matching::matchBatch(std::span<const std::string_view> names, Scratch &scratch, NameMatches &found) const
{
    matcher_.matchBatch(names, scratch.matcher_, scratch.matches_, scratch.notText_);
    found.notText.insert(found.notText.end(), scratch.notText_.begin(), scratch.notText_.end());
    if (!finder_) {
        for (const NameMatch &match : scratch.matches_)
            append(match, found);
        return;
    }
    const std::vector<NameMatch> &matches = scratch.matches_;
    auto notText = scratch.notText_.begin();
    // Matches come grouped by name: for names 0, 0, 2 the runs are [0, 2), [2, 2) and [2, 3). A
    // name with an empty run is still searched for brands; one that is not text is passed over.
    for (std::size_t i = 0, m = 0; i < names.size(); ++i) {
        const std::size_t begin = m;
        while (m < matches.size() && matches[m].name == i)
            ++m;
        if (notText != scratch.notText_.end() && *notText == i) {
            ++notText;
            continue;
        }
        contained(i, std::span(matches).subspan(begin, m - begin), scratch, found);
    }
}

} // namespace typonaut
