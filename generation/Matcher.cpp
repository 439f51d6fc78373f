#include "Matcher.h"

#include "ExactCheck.h"
#include "MatcherKeys.h"
#include "MatcherMemory.h"

#include <algorithm>
#include <bit>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace typonaut {

using namespace matcher;

void Matcher::Words::afford(std::size_t held, std::size_t bytes) const
{
    if (held > memoryLimit_ || bytes > memoryLimit_ - held || bytes > AvailableMemory())
        throw std::bad_alloc();
}

std::size_t Matcher::Words::heldBytes() const
{
    return characters_.capacity() * sizeof(std::uint32_t) + forms_.capacity() * sizeof(Forms);
}

std::size_t Matcher::heldBytes() const
{
    return words_.heldBytes() + buckets_.capacity() * sizeof(Bucket) + filter_.capacity() * sizeof(std::uint64_t) +
           lists_.capacity() * sizeof(std::uint32_t);
}

void Matcher::Words::add(CharactersView word)
{
    if (forms_.size() >= List - 1 || word.size() >= Absent)
        throw std::bad_alloc();
    const bool spaced = HasSpace(word);
    const std::size_t noSpace = spaced ? word.size() - std::size_t(std::count(word.begin(), word.end(), Space)) : 0;
    const auto afford = [this](std::size_t bytes) { this->afford(heldBytes(), bytes); };
    Grow(characters_, word.size() + noSpace, afford);
    Grow(forms_, 1, afford);

    Forms forms{characters_.size(), std::uint32_t(word.size())};
    characters_.insert(characters_.end(), word.begin(), word.end());
    if (spaced) {
        forms.noSpace = std::uint32_t(noSpace);
        std::copy_if(word.begin(), word.end(), std::back_inserter(characters_),
                     [](std::uint32_t c) { return c != Space; });
    }
    forms_.push_back(forms);
    if (lengths_.size() <= word.size())
        lengths_.resize(word.size() + 1);
    lengths_[word.size()] = true;
    if (spaced)
        lengths_[noSpace] = true;
}

std::optional<Origin> Matcher::firstOrigin(std::uint32_t id, CharactersView name) const
{
    const Forms &forms = words_.forms_[id];
    std::optional<CharactersView> noSpace;
    if (forms.noSpace != Absent)
        noSpace = form(forms.begin + forms.size, forms.noSpace);
    return FirstInList(form(forms.begin, forms.size), noSpace, name, words_.letters_);
}

// The word's keys, each once: the hash of each form, of each of its
// deletions (one for a run of equal characters) and of its multiset, and
// for a form with many anagrams the keys of its pairs of quarters. A
// multiset's limit is the exchanges of its form: past that many forms
// with it, it is crowded; every other key's is 0.
void Matcher::keysOf(std::uint32_t id, std::vector<Keyed> &keys, Scratch &scratch) const
{
    keys.clear();
    const Forms &forms = words_.forms_[id];
    const auto addForm = [&](CharactersView f) {
        const std::size_t n = f.size();
        const std::uint64_t sum = Hash(f, scratch.values_, scratch.prefix_);
        keys.push_back({Key(n, scratch.prefix_[n]), 0});
        if (n >= 2) {
            const std::uint64_t multiset = MultisetKey(n, sum);
            keys.push_back({multiset, std::uint32_t(std::min<std::size_t>(Exchanges(n), List))});
            if (std::binary_search(crowded_.begin(), crowded_.end(), multiset)) {
                for (std::size_t pair = 0; pair < Pairs; ++pair)
                    keys.push_back({QuartersKey(n, sum, pair, scratch.prefix_), 0});
            }
        }
        for (std::size_t p = 0; p < n; ++p) {
            if (p == 0 || f[p] != f[p - 1])
                keys.push_back({Key(n - 1, Deletion(scratch.prefix_, p)), 0});
        }
    };
    addForm(form(forms.begin, forms.size));
    if (forms.noSpace != Absent) {
        // With one space, the word without its spaces is among the word's
        // deletions: a key made twice is kept once.
        addForm(form(forms.begin + forms.size, forms.noSpace));
        const auto byKey = [](const Keyed &a, const Keyed &b) { return a.key < b.key; };
        std::sort(keys.begin(), keys.end(), byKey);
        keys.erase(std::unique(keys.begin(), keys.end(), [](const Keyed &a, const Keyed &b) { return a.key == b.key; }),
                   keys.end());
    }
}

// The keys of the pairs of quarters of each form of the word whose
// multiset is one of `multisets` (sorted).
void Matcher::quartersOf(std::uint32_t id, const std::vector<std::uint64_t> &multisets, std::vector<Keyed> &keys,
                         Scratch &scratch) const
{
    keys.clear();
    const Forms &forms = words_.forms_[id];
    const auto addForm = [&](CharactersView f) {
        const std::size_t n = f.size();
        if (n < 2)
            return;
        const std::uint64_t sum = Hash(f, scratch.values_, scratch.prefix_);
        if (std::binary_search(multisets.begin(), multisets.end(), MultisetKey(n, sum))) {
            for (std::size_t pair = 0; pair < Pairs; ++pair)
                keys.push_back({QuartersKey(n, sum, pair, scratch.prefix_), 0});
        }
    };
    addForm(form(forms.begin, forms.size));
    if (forms.noSpace != Absent)
        addForm(form(forms.begin + forms.size, forms.noSpace));
}

[[gnu::always_inline]] inline bool Matcher::mayHold(std::uint64_t key) const
{
    const std::uint64_t bits = FilterBits(key);
    return (filter_[High(key, filter_.size())] & bits) == bits;
}

[[gnu::always_inline]] inline const std::uint32_t *Matcher::find(std::uint64_t key) const
{
    const std::uint16_t fingerprint = FingerprintOf(key);
    for (std::uint64_t b = High(key, buckets_.size());;) {
        const Bucket &bucket = buckets_[b];
        // All slots at once, without a branch on each: where a key is
        // missing, the slot it would stop at is random. Slots 0 to 7, then
        // 2 to 9, two bits of the mask a slot.
#if defined(__SSE2__)
        static_assert(Slots == 10);
        const __m128i wanted = _mm_set1_epi16(short(fingerprint)), zero = _mm_setzero_si128();
        const __m128i low = _mm_load_si128(reinterpret_cast<const __m128i *>(bucket.fingerprints));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bucket.fingerprints + 2));
        const auto mask = [](__m128i equal) { return unsigned(_mm_movemask_epi8(equal)); };
        const unsigned match = mask(_mm_cmpeq_epi16(low, wanted)) | mask(_mm_cmpeq_epi16(high, wanted)) << 4;
        const unsigned empty = mask(_mm_cmpeq_epi16(low, zero)) | mask(_mm_cmpeq_epi16(high, zero)) << 4;
        if (match)
            return &bucket.values[std::countr_zero(match) / 2];
#else
        unsigned match = 0, empty = 0;
        for (std::size_t s = 0; s < Slots; ++s) {
            match |= unsigned(bucket.fingerprints[s] == fingerprint) << s;
            empty |= unsigned(bucket.fingerprints[s] == 0) << s;
        }
        if (match)
            return &bucket.values[std::countr_zero(match)];
#endif
        if (empty)
            return nullptr;
        if (++b == buckets_.size())
            b = 0;
    }
}

// Hands each key of the words to `each` with the word, a batch at a time
// so that the batch's buckets are on their way from memory together.
template <typename Ids, typename KeysOf, typename Each>
void Matcher::insertAll(const Ids &ids, KeysOf &&keysOf, Each &&each)
{
    constexpr std::size_t Batch = 256;
    struct Pending {
        Keyed keyed;
        std::uint32_t id;
    };
    std::vector<Pending> batch;
    std::vector<Keyed> keys;
    const auto flush = [&] {
        for (const Pending &p : batch) {
            __builtin_prefetch(&buckets_[High(p.keyed.key, buckets_.size())], 1);
            __builtin_prefetch(&filter_[High(p.keyed.key, filter_.size())], 1);
        }
        for (const Pending &p : batch)
            each(p.keyed, p.id);
        batch.clear();
    };
    for (const std::uint32_t id : ids) {
        keysOf(id, keys);
        for (const Keyed &keyed : keys)
            batch.push_back({keyed, id});
        if (batch.size() >= Batch)
            flush();
    }
    flush();
}

namespace {

// The words 0 to n - 1, as insertAll takes them.
struct Numbers {
    std::uint32_t n;
    struct Iterator {
        std::uint32_t i;
        std::uint32_t operator*() const { return i; }
        Iterator &operator++() { return ++i, *this; }
        bool operator!=(const Iterator &other) const { return i != other.i; }
    };
    Iterator begin() const { return {0}; }
    Iterator end() const { return {n}; }
};

} // namespace

Matcher::Matcher(Words &&words) : words_(std::move(words))
{
    try {
        index();
    } catch (...) {
        words = std::move(words_);
        throw;
    }
}

void Matcher::index()
{
    // Each form has at most its length and two keys, and six more when it
    // has many anagrams.
    std::size_t keys = 0;
    for (const Forms &forms : words_.forms_)
        keys += forms.size + 2 + (forms.noSpace != Absent ? forms.noSpace + 2 : 0);
    // What the words grew by in doubling is no longer needed.
    afford(words_.characters_.size() * sizeof(std::uint32_t));
    words_.characters_.shrink_to_fit();
    afford(words_.forms_.size() * sizeof(Forms));
    words_.forms_.shrink_to_fit();

    // Each key is put in once. A key that more words have links them
    // (the last first) until their lists are laid out in lists_; the last
    // link counts them, and says whether the key was found crowded.
    struct Link {
        std::uint32_t id, next, count;
    };
    constexpr std::uint32_t Crowded = std::uint32_t(1) << 31, Count = Crowded - 1;
    std::vector<Link> links;
    const auto held = [&] { return heldBytes() + links.capacity() * sizeof(Link); };
    std::size_t used = 0;
    std::vector<std::uint64_t> crowding; // multisets found crowded in this pass
    const auto insert = [&](const Keyed &keyed, std::uint32_t id) {
        filter_[High(keyed.key, filter_.size())] |= FilterBits(keyed.key);
        const std::uint16_t fingerprint = FingerprintOf(keyed.key);
        for (std::uint64_t b = High(keyed.key, buckets_.size());; b = b + 1 == buckets_.size() ? 0 : b + 1) {
            Bucket &bucket = buckets_[b];
            for (std::size_t s = 0; s < Slots; ++s) {
                std::uint32_t &value = bucket.values[s];
                if (bucket.fingerprints[s] == 0) {
                    bucket.fingerprints[s] = fingerprint;
                    value = id;
                    ++used;
                    return;
                }
                if (bucket.fingerprints[s] != fingerprint)
                    continue;
                if (links.size() >= List - 1)
                    throw std::bad_alloc();
                Grow(links, 2, [&](std::size_t bytes) { words_.afford(held(), bytes); });
                if (!(value & List)) {
                    links.push_back({value, Absent, 1});
                    value = List | std::uint32_t(links.size() - 1);
                }
                const Link &first = links[value & ~List];
                links.push_back({id, value & ~List, first.count + 1});
                value = List | std::uint32_t(links.size() - 1);
                // Another key of the fingerprint may have counted too.
                if (std::uint32_t &count = links.back().count;
                    keyed.limit != 0 && !(count & Crowded) && count > keyed.limit) {
                    count |= Crowded;
                    crowding.push_back(keyed.key);
                }
                return;
            }
        }
    };
    const auto byKeys = [&](std::uint32_t id, std::vector<Keyed> &out) { keysOf(id, out, scratch_); };
    for (;;) {
        // About eight keys to a bucket of ten: most buckets have room, and
        // a look-up mostly reads one cache line; few of the keys missing
        // get that far, past the filter. The filter has eight bits a key
        // and passes one key in thirty that the table does not hold.
        const std::size_t count = std::max<std::size_t>(1, (keys + 7) / 8);
        const std::size_t words = std::max<std::size_t>(1, (keys + 7) / 8);
        buckets_ = {};
        filter_ = {};
        links.clear();
        used = 0;
        crowding.clear();
        words_.afford(held(), count * sizeof(Bucket) + words * sizeof(std::uint64_t));
        buckets_.resize(count);
        filter_.resize(words);
        insertAll(Numbers{std::uint32_t(words_.forms_.size())}, byKeys, insert);
        // The words of a crowded multiset are indexed by their pairs of
        // quarters too, in the room left when there is enough; else all
        // over again, in a table made for them.
        std::sort(crowding.begin(), crowding.end());
        crowding.erase(std::unique(crowding.begin(), crowding.end()), crowding.end());
        std::erase_if(crowding, [&](std::uint64_t multiset) {
            return std::binary_search(crowded_.begin(), crowded_.end(), multiset);
        });
        if (crowding.empty())
            break;
        std::vector<std::uint32_t> ids;
        for (const std::uint64_t multiset : crowding) {
            for (std::uint32_t l = *find(multiset) & ~List; l != Absent; l = links[l].next)
                ids.push_back(links[l].id);
        }
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        std::vector<std::uint64_t> all;
        std::merge(crowded_.begin(), crowded_.end(), crowding.begin(), crowding.end(), std::back_inserter(all));
        crowded_ = std::move(all);
        std::size_t forms = 0;
        for (const std::uint32_t id : ids)
            forms += words_.forms_[id].noSpace != Absent ? 2 : 1;
        keys += Pairs * forms;
        if (used + Pairs * forms > 9 * buckets_.size())
            continue;
        insertAll(ids, [&](std::uint32_t id, std::vector<Keyed> &out) { quartersOf(id, crowding, out, scratch_); },
                  insert);
        break;
    }
    // Then each list in lists_: its number of words, then the words.
    std::size_t size = 0;
    for (const Link &link : links)
        size += link.next == Absent ? 2 : 1;
    if (size >= List - 1)
        throw std::bad_alloc();
    words_.afford(held(), size * sizeof(std::uint32_t));
    lists_.resize(size);
    std::uint32_t at = 0;
    for (Bucket &bucket : buckets_) {
        for (std::size_t s = 0; s < Slots && bucket.fingerprints[s] != 0; ++s) {
            std::uint32_t &value = bucket.values[s];
            if (!(value & List))
                continue;
            const std::uint32_t count = links[value & ~List].count & Count;
            lists_[at] = count;
            std::uint32_t *word = &lists_[at + count];
            for (std::uint32_t l = value & ~List; l != Absent; l = links[l].next)
                *word-- = links[l].id;
            value = List | at;
            at += 1 + count;
        }
    }
}

void Matcher::take(std::uint32_t value, std::vector<std::uint32_t> &found) const
{
    if (!(value & List)) {
        found.push_back(value);
        return;
    }
    const std::uint32_t *list = &lists_[value & ~List];
    found.insert(found.end(), list + 1, list + 1 + *list);
}

void Matcher::prepare(std::span<const CharactersView> names, Scratch &scratch) const
{
    std::vector<std::uint64_t> &keys = scratch.keys_;
    keys.clear();
    scratch.names_.clear();
    for (const CharactersView name : names) {
        const std::size_t n = name.size(), from = keys.size();
        // Only forms one longer, as long or one shorter can hold the name:
        // for a name of a length that no word is near, there is nothing to
        // look up. A form equal to the name is found by its multiset, or
        // by a deletion at a letter: the name's own hash is for the forms
        // one longer.
        const bool whole = hasLength(n + 1);
        const bool deletions = n > 0 && (hasLength(n - 1) || hasLength(n));
        const bool multiset = n >= 2 && hasLength(n);
        if (buckets_.empty() || !(whole || deletions)) {
            scratch.names_.push_back({from, from, false});
            continue;
        }
        const std::uint64_t sum = Hash(name, scratch.values_, scratch.prefix_);
        const std::vector<std::uint64_t> &prefix = scratch.prefix_;
        std::size_t at = from;
        keys.resize(from + 2 + n);
        // Each key's word of the filter is fetched as soon as it is known.
        const auto put = [&](std::uint64_t key) {
            keys[at] = key;
            __builtin_prefetch(&filter_[High(key, filter_.size())]);
        };
        if (multiset)
            put(MultisetKey(n, sum)), ++at;
        if (whole)
            put(Key(n, prefix[n])), ++at;
        if (deletions) {
            // The name as a letter inserted, or put in, at p; a run of
            // equal characters has one deletion. Without a branch: whether
            // a character is a letter is as good as random.
            for (std::size_t p = 0; p < n; ++p) {
                put(Key(n - 1, Deletion(prefix, p)));
                at += (p == 0 || name[p] != name[p - 1]) && words_.letters_.find(name[p]);
            }
        }
        keys.resize(at);
        scratch.names_.push_back({from, at, multiset});
    }
    // Most keys are not in the table: only those the filter passes are
    // kept, and their buckets fetched.
    std::size_t kept = 0;
    for (Scratch::Name &name : scratch.names_) {
        const std::size_t from = kept;
        for (std::size_t k = name.from; k < name.to; ++k) {
            const std::uint64_t key = keys[k];
            const bool passes = mayHold(key);
            keys[kept] = key;
            kept += passes;
            if (k == name.from && name.multiset && !passes)
                name.multiset = false;
        }
        name.from = from;
        name.to = kept;
    }
    keys.resize(kept);
    for (const std::uint64_t key : keys)
        __builtin_prefetch(&buckets_[High(key, buckets_.size())]);
}

void Matcher::gather(std::span<const CharactersView> names, Scratch &scratch) const
{
    prepare(names, scratch);
    std::vector<std::uint32_t> &found = scratch.found_;
    found.clear();
    scratch.foundAt_.assign(1, 0);
    for (std::size_t i = 0; i < names.size(); ++i) {
        candidates(i, names[i], scratch);
        scratch.foundAt_.push_back(found.size());
    }
    // Each word is checked against its name once all of them are asked
    // for: where a word is, then its characters.
    for (const std::uint32_t id : found)
        __builtin_prefetch(&words_.forms_[id]);
    for (const std::uint32_t id : found) {
        const Forms &forms = words_.forms_[id];
        const std::uint32_t *first = words_.characters_.data() + forms.begin;
        if (const std::size_t size = forms.size + (forms.noSpace != Absent ? forms.noSpace : 0); size > 0) {
            __builtin_prefetch(first);
            __builtin_prefetch(first + size - 1);
        }
    }
}

void Matcher::candidates(std::size_t i, CharactersView name, Scratch &scratch) const
{
    std::vector<std::uint32_t> &found = scratch.found_;
    const std::size_t begin = found.size();
    const Scratch::Name &prepared = scratch.names_[i];
    const std::vector<std::uint64_t> &keys = scratch.keys_;
    std::size_t from = prepared.from;
    if (prepared.multiset) {
        ++from;
        if (const std::uint32_t *value = find(keys[prepared.from])) {
            if (std::binary_search(crowded_.begin(), crowded_.end(), keys[prepared.from]))
                anagrams(name, scratch);
            else
                take(*value, found);
        }
    }
    for (std::size_t k = from; k < prepared.to; ++k) {
        if (const std::uint32_t *value = find(keys[k]))
            take(*value, found);
    }
    std::sort(found.begin() + std::ptrdiff_t(begin), found.end());
    found.erase(std::unique(found.begin() + std::ptrdiff_t(begin), found.end()), found.end());
}

// Too many anagrams of the name to check each: only those that share a
// pair of quarters with it, unless even those are many for the name's
// exchanges. Either way the work is bounded by the name's length alone.
void Matcher::anagrams(CharactersView name, Scratch &scratch) const
{
    const std::size_t n = name.size();
    const std::uint64_t sum = Hash(name, scratch.values_, scratch.prefix_);
    std::uint64_t keys[Pairs];
    for (std::size_t pair = 0; pair < Pairs; ++pair) {
        keys[pair] = QuartersKey(n, sum, pair, scratch.prefix_);
        __builtin_prefetch(&filter_[High(keys[pair], filter_.size())]);
        __builtin_prefetch(&buckets_[High(keys[pair], buckets_.size())]);
    }
    std::uint32_t shared[Pairs];
    std::size_t pairs = 0, sharing = 0;
    for (const std::uint64_t key : keys) {
        if (const std::uint32_t *value = mayHold(key) ? find(key) : nullptr) {
            shared[pairs++] = *value;
            sharing += count(*value);
        }
    }
    // A word to check costs about what four exchanges to look up do.
    if (4 * sharing > Exchanges(n))
        return exchanges(name, scratch);
    for (std::size_t i = 0; i < pairs; ++i)
        take(shared[i], scratch.found_);
}

// The words that are an exchange of the name are those with the hash of
// an exchange, the name's own for two equal characters; after Hash of the
// name.
void Matcher::exchanges(CharactersView name, Scratch &scratch) const
{
    const std::size_t n = name.size();
    const std::vector<std::uint64_t> &values = scratch.values_;
    const std::uint64_t whole = scratch.prefix_[n];
    std::vector<std::uint64_t> &powers = scratch.powers_;
    powers.resize(n);
    std::uint64_t power = 1;
    for (std::size_t p = 0; p < n; ++p, power *= Base)
        powers[p] = power;
    std::vector<std::uint64_t> &keys = scratch.exchanges_;
    keys.resize(1 + Exchanges(n));
    keys[0] = Key(n, whole);
    __builtin_prefetch(&filter_[High(keys[0], filter_.size())]);
    std::size_t at = 1;
    for (std::size_t p = 0; p < n; ++p) {
        for (std::size_t q = p + 1; q < n; ++q) {
            keys[at] = Key(n, whole + (values[q] - values[p]) * (powers[p] - powers[q]));
            __builtin_prefetch(&filter_[High(keys[at], filter_.size())]);
            at += name[p] != name[q];
        }
    }
    std::size_t kept = 0;
    for (std::size_t k = 0; k < at; ++k) {
        keys[kept] = keys[k];
        kept += mayHold(keys[k]);
    }
    keys.resize(kept);
    for (const std::uint64_t key : keys)
        __builtin_prefetch(&buckets_[High(key, buckets_.size())]);
    for (const std::uint64_t key : keys) {
        if (const std::uint32_t *value = find(key))
            take(*value, scratch.found_);
    }
}

} // namespace typonaut
