#include "Matcher.h"

#include "Encodings.h"
#include "FirstOccurrences.h"

#include <algorithm>
#include <array>
#include <bit>
#include <fstream>
#include <new>
#include <string>
#include <sys/mman.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace typonaut {

namespace {

constexpr std::uint32_t Space = ' ';

// splitmix64's finaliser: spreads every input bit over the whole value.
std::uint64_t Mix(std::uint64_t x)
{
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A polynomial hash over positions: sum of v(c_i) * Base^i, modulo 2^64.
// Base is odd, so it has an inverse, which shifts the positions after a
// deletion down by one.
constexpr std::uint64_t Base = 0x9E3779B97F4A7C15ull;

constexpr std::uint64_t Inverse(std::uint64_t b)
{
    std::uint64_t x = b; // Newton's iteration doubles the good bits each time
    for (int i = 0; i < 6; ++i)
        x *= 2 - b * x;
    return x;
}
constexpr std::uint64_t BaseInverse = Inverse(Base);
static_assert(Base * BaseInverse == 1);

std::uint64_t MixedValue(std::uint32_t c)
{
    return Mix(c + 0x632BE59BD9B4E019ull);
}

// Most characters are bytes: theirs are looked up.
const auto ByteValues = [] {
    std::array<std::uint64_t, 256> values{};
    for (std::uint32_t c = 0; c < values.size(); ++c)
        values[c] = MixedValue(c);
    return values;
}();

std::uint64_t Value(std::uint32_t c)
{
    return c < ByteValues.size() ? ByteValues[c] : MixedValue(c);
}

// For the high half of a product.
__extension__ typedef unsigned __int128 Wide;

// The key of a string of `length` characters by its hash. The hash is
// already a sum of mixed values; one multiply spreads the length in and
// the high bits, which pick the bucket, down to the fingerprint's.
std::uint64_t Key(std::size_t length, std::uint64_t hash)
{
    const std::uint64_t x = (hash ^ (std::uint64_t(length) + 1) * 0xD6E8FEB86659FD93ull) * 0xBF58476D1CE4E5B9ull;
    return x ^ (x >> 32);
}

// The key of a multiset of characters by the sum of their values: apart
// from every string's.
std::uint64_t MultisetKey(std::size_t length, std::uint64_t sum)
{
    return Key(length, sum ^ 0x8CB92BA72F3D8DD7ull);
}

// Each character's value and the hashes of the text's prefixes (prefix[i]
// of the first i characters), computed once for all of the text's keys;
// returns the sum of the values.
std::uint64_t Hash(CharactersView text, std::vector<std::uint64_t> &values, std::vector<std::uint64_t> &prefix)
{
    values.resize(text.size());
    prefix.resize(text.size() + 1);
    std::uint64_t power = 1, hash = 0, sum = 0;
    prefix[0] = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::uint64_t v = Value(text[i]);
        values[i] = v;
        sum += v;
        hash += v * power;
        prefix[i + 1] = hash;
        power *= Base;
    }
    return sum;
}

// The hash of the text without position p.
std::uint64_t Deletion(const std::vector<std::uint64_t> &prefix, std::size_t p)
{
    return prefix[p] + (prefix.back() - prefix[p + 1]) * BaseInverse;
}

// Anagrams are told apart by their quarters: an exchange changes at most
// two of the four, and leaves the other two as they were. Keyed by each
// pair of quarters, few anagrams share a key.
constexpr std::size_t Pairs = 6;
constexpr std::size_t KeptQuarters[Pairs][2] = {{2, 3}, {1, 3}, {1, 2}, {0, 3}, {0, 2}, {0, 1}};

std::uint64_t QuartersKey(std::size_t n, std::uint64_t sum, std::size_t pair, const std::vector<std::uint64_t> &prefix)
{
    // Each position keeps its weight, so two quarters' hashes add up.
    const auto quarter = [&](std::size_t i) { return prefix[(i + 1) * n / 4] - prefix[i * n / 4]; };
    const std::uint64_t kept = quarter(KeptQuarters[pair][0]) + quarter(KeptQuarters[pair][1]);
    return Key(n, Mix(sum ^ 0xA0761D6478BD642Full * (pair + 1)) ^ kept);
}

// Past this many words with a name's characters, looking up each exchange
// of the name costs less than checking each word.
std::size_t Exchanges(std::size_t length)
{
    return length * (length - 1) / 2;
}

// The bytes the system can still give, as far as it tells: past them the
// kernel kills rather than refuses.
std::size_t AvailableMemory()
{
    std::size_t available = ~std::size_t(0);
    std::ifstream meminfo("/proc/meminfo");
    for (std::string field; meminfo >> field;) {
        std::size_t kilobytes = 0;
        if (field == "MemAvailable:" && meminfo >> kilobytes) {
            available = kilobytes * 1024;
            break;
        }
        meminfo.ignore(~std::size_t(0) >> 1, '\n');
    }
    // A control group's limit comes first, version 2 or 1.
    const auto limited = [&](const char *limit, const char *usage) {
        std::size_t most = 0, used = 0;
        if (std::ifstream(limit) >> most && std::ifstream(usage) >> used)
            available = std::min(available, most > used ? most - used : 0);
    };
    limited("/sys/fs/cgroup/memory.max", "/sys/fs/cgroup/memory.current");
    limited("/sys/fs/cgroup/memory/memory.limit_in_bytes", "/sys/fs/cgroup/memory/memory.usage_in_bytes");
    return available;
}

std::size_t CommonPrefix(CharactersView a, CharactersView b)
{
    return std::size_t(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
}

std::size_t CommonSuffix(CharactersView a, CharactersView b)
{
    return std::size_t(std::mismatch(a.rbegin(), a.rend(), b.rbegin(), b.rend()).first - a.rbegin());
}

// Where x first stands in the four series of f.
std::optional<Origin> FirstInSeries(CharactersView f, CharactersView x, Round round, const PackedLetters &letters)
{
    const std::size_t n = f.size();
    if (x.size() + 1 == n) {
        // Deleting position i works when f and x agree before it and after.
        const std::size_t i = n - 1 - CommonSuffix(f, x);
        if (i <= CommonPrefix(f, x))
            return Origin{round, Series::Deletion, i + 1};
        return std::nullopt;
    }
    if (x.size() == n + 1) {
        // So does inserting at i, where x then holds a letter.
        const std::size_t i = n - CommonSuffix(x, f);
        if (const char32_t letter = letters.find(x[i]); letter && i <= CommonPrefix(x, f))
            return Origin{round, Series::Insertion, i + 1, 0, letter};
        return std::nullopt;
    }
    if (x.size() != n)
        return std::nullopt;
    // The positions where they differ; a third means no edit gives x.
    std::size_t differ[3], count = 0;
    for (std::size_t i = 0; i < n && count < 3; ++i) {
        if (f[i] != x[i])
            differ[count++] = i;
    }
    if (count == 0)
        return FirstSelfEntry(
            n, round, [&](std::size_t i) { return letters.find(f[i]); }, [f](std::size_t i) { return f[i]; });
    if (count == 1) {
        if (const char32_t letter = letters.find(x[differ[0]]))
            return Origin{round, Series::Substitution, differ[0] + 1, 0, letter};
        return std::nullopt;
    }
    if (count == 2 && f[differ[0]] == x[differ[1]] && f[differ[1]] == x[differ[0]])
        return Origin{round, Series::Exchange, differ[0] + 1, differ[1] + 1};
    return std::nullopt;
}

bool HasSpace(CharactersView word)
{
    return std::find(word.begin(), word.end(), Space) != word.end();
}

Characters WithoutSpaces(CharactersView word)
{
    Characters compact;
    std::copy_if(word.begin(), word.end(), std::back_inserter(compact), [](std::uint32_t c) { return c != Space; });
    return compact;
}

// The first of the word's round, then of the round without spaces.
std::optional<Origin> FirstInList(CharactersView word, const std::optional<CharactersView> &compact,
                                  CharactersView name, const PackedLetters &letters)
{
    if (const auto origin = FirstInSeries(word, name, Round::Word, letters))
        return origin;
    return compact ? FirstInSeries(*compact, name, Round::NoSpace, letters) : std::nullopt;
}

// The packed form of a code point, as ToCharacters gives it.
std::uint32_t Packed(char32_t c, bool bytes)
{
    if (bytes)
        return std::uint32_t(c);
    std::string utf8;
    AppendUtf8(c, utf8);
    std::uint32_t packed = 0;
    for (char unit : utf8)
        packed = packed << 8 | static_cast<unsigned char>(unit);
    return packed;
}

} // namespace

void *detail::MapPages(std::size_t bytes)
{
    void *pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED)
        throw std::bad_alloc();
    madvise(pages, bytes, MADV_HUGEPAGE);
    return pages;
}

void detail::UnmapPages(void *pages, std::size_t bytes)
{
    munmap(pages, bytes);
}

bool ToCharacters(std::string_view text, bool bytes, Characters &out)
{
    out.resize(text.size());
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++n) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (bytes || lead < 0x80) {
            out[n] = lead;
            ++i;
            continue;
        }
        const std::size_t length = Utf8SequenceLength(text.substr(i));
        if (length == 0) {
            out.resize(n);
            return false;
        }
        std::uint32_t c = 0;
        for (std::size_t k = 0; k < length; ++k)
            c = c << 8 | static_cast<unsigned char>(text[i + k]);
        out[n] = c;
        i += length;
    }
    out.resize(n);
    return true;
}

PackedLetters::PackedLetters()
{
    for (char32_t c = U'a'; c <= U'z'; ++c)
        low_[c] = c;
}

PackedLetters::PackedLetters(std::u32string_view letters, bool bytes)
{
    for (char32_t c : letters) {
        const std::uint32_t packed = Packed(c, bytes);
        if (packed < Low)
            low_[packed] = c;
        else
            high_.emplace_back(packed, c);
    }
    std::sort(high_.begin(), high_.end());
}

std::optional<Origin> FirstOrigin(CharactersView word, CharactersView name, const PackedLetters &letters)
{
    if (!HasSpace(word))
        return FirstInList(word, std::nullopt, name, letters);
    const Characters compact = WithoutSpaces(word);
    return FirstInList(word, CharactersView(compact), name, letters);
}

void Matcher::afford(std::size_t bytes) const
{
    const std::size_t has = heldBytes();
    if (has > memoryLimit_ || bytes > memoryLimit_ - has || bytes > AvailableMemory())
        throw std::bad_alloc();
}

std::size_t Matcher::heldBytes() const
{
    return characters_.capacity() * sizeof(std::uint32_t) + words_.capacity() * sizeof(Forms) +
           buckets_.capacity() * sizeof(Bucket) + filter_.capacity() * sizeof(std::uint64_t) +
           lists_.capacity() * sizeof(std::uint32_t);
}

namespace {

// Room for `more`, grown by doubling, each time within what is affordable.
template <typename T, typename Afford>
void Grow(std::vector<T> &v, std::size_t more, Afford &&afford)
{
    if (more <= v.capacity() - v.size())
        return;
    const std::size_t capacity = std::max({v.capacity() * 2, v.size() + more, std::size_t(16)});
    afford(capacity * sizeof(T));
    v.reserve(capacity);
}

} // namespace

void Matcher::add(const Characters &word)
{
    if (words_.size() >= List - 1 || word.size() >= NoCompact)
        throw std::bad_alloc();
    const bool spaced = HasSpace(word);
    const std::size_t compact = spaced ? word.size() - std::size_t(std::count(word.begin(), word.end(), Space)) : 0;
    const auto afford = [this](std::size_t bytes) { this->afford(bytes); };
    Grow(characters_, word.size() + compact, afford);
    Grow(words_, 1, afford);

    Forms forms{characters_.size(), std::uint32_t(word.size())};
    characters_.insert(characters_.end(), word.begin(), word.end());
    if (spaced) {
        forms.compact = std::uint32_t(compact);
        std::copy_if(word.begin(), word.end(), std::back_inserter(characters_),
                     [](std::uint32_t c) { return c != Space; });
    }
    words_.push_back(forms);
    if (lengths_.size() <= word.size())
        lengths_.resize(word.size() + 1);
    lengths_[word.size()] = true;
    if (spaced)
        lengths_[compact] = true;
}

std::optional<Origin> Matcher::firstOrigin(std::uint32_t id, CharactersView name) const
{
    const Forms &forms = words_[id];
    std::optional<CharactersView> compact;
    if (forms.compact != NoCompact)
        compact = form(forms.begin + forms.size, forms.compact);
    return FirstInList(form(forms.begin, forms.size), compact, name, letters_);
}

// The word's keys, each once: the hash of each form, of each of its
// deletions (one for a run of equal characters) and of its multiset, and
// for a form with many anagrams the keys of its pairs of quarters.
void Matcher::keysOf(std::uint32_t id, std::vector<std::uint64_t> &keys, Scratch &scratch) const
{
    keys.clear();
    const Forms &forms = words_[id];
    const auto addForm = [&](CharactersView f) {
        const std::size_t n = f.size();
        const std::uint64_t sum = Hash(f, scratch.values_, scratch.prefix_);
        keys.push_back(Key(n, scratch.prefix_[n]));
        if (n >= 2) {
            const std::uint64_t multiset = MultisetKey(n, sum);
            keys.push_back(multiset);
            if (std::binary_search(crowded_.begin(), crowded_.end(), multiset)) {
                for (std::size_t pair = 0; pair < Pairs; ++pair)
                    keys.push_back(QuartersKey(n, sum, pair, scratch.prefix_));
            }
        }
        for (std::size_t p = 0; p < n; ++p) {
            if (p == 0 || f[p] != f[p - 1])
                keys.push_back(Key(n - 1, Deletion(scratch.prefix_, p)));
        }
    };
    addForm(form(forms.begin, forms.size));
    if (forms.compact != NoCompact) {
        // A word with one space has its compact form among its deletions.
        addForm(form(forms.begin + forms.size, forms.compact));
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    }
}

namespace {

std::uint64_t High(std::uint64_t a, std::uint64_t b)
{
    return std::uint64_t(Wide(a) * b >> 64);
}

// The two bits that a key sets in its word of the filter.
std::uint64_t FilterBits(std::uint64_t key)
{
    return std::uint64_t(1) << (key & 63) | std::uint64_t(1) << (key >> 6 & 63);
}

} // namespace

[[gnu::always_inline]] inline bool Matcher::mayHold(std::uint64_t key) const
{
    const std::uint64_t bits = FilterBits(key);
    return (filter_[High(key, filter_.size())] & bits) == bits;
}

[[gnu::always_inline]] inline const std::uint32_t *Matcher::find(std::uint64_t key) const
{
    const std::uint32_t fingerprint = std::max(std::uint32_t(key), std::uint32_t(1));
    for (std::uint64_t b = High(key, buckets_.size());;) {
        const Bucket &bucket = buckets_[b];
        // All slots at once, without a branch on each: where a key is
        // missing, the slot it would stop at is random.
#if defined(__SSE2__)
        const __m128i wanted = _mm_set1_epi32(int(fingerprint)), zero = _mm_setzero_si128();
        const auto *lanes = reinterpret_cast<const __m128i *>(bucket.fingerprints);
        const __m128i low = _mm_load_si128(lanes), high = _mm_load_si128(lanes + 1);
        const auto mask = [](__m128i equal) { return unsigned(_mm_movemask_ps(_mm_castsi128_ps(equal))); };
        const unsigned match = mask(_mm_cmpeq_epi32(low, wanted)) | mask(_mm_cmpeq_epi32(high, wanted)) << 4;
        const unsigned empty = mask(_mm_cmpeq_epi32(low, zero)) | mask(_mm_cmpeq_epi32(high, zero)) << 4;
#else
        unsigned match = 0, empty = 0;
        for (std::size_t s = 0; s < Slots; ++s) {
            match |= unsigned(bucket.fingerprints[s] == fingerprint) << s;
            empty |= unsigned(bucket.fingerprints[s] == 0) << s;
        }
#endif
        if (match)
            return &bucket.values[std::countr_zero(match)];
        if (empty)
            return nullptr;
        if (++b == buckets_.size())
            b = 0;
    }
}

// Hands each key of every word to `each` with the word, a batch at a time
// so that the batch's buckets are on their way from memory together.
template <typename Each>
void Matcher::insertAll(Each &&each)
{
    constexpr std::size_t Batch = 256;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> batch;
    std::vector<std::uint64_t> keys;
    const auto flush = [&] {
        for (const auto &[key, id] : batch) {
            __builtin_prefetch(&buckets_[High(key, buckets_.size())], 1);
            __builtin_prefetch(&filter_[High(key, filter_.size())], 1);
        }
        for (const auto &[key, id] : batch)
            each(key, id);
        batch.clear();
    };
    for (std::uint32_t id = 0; id < words_.size(); ++id) {
        keysOf(id, keys, scratch_);
        for (std::uint64_t key : keys)
            batch.emplace_back(key, id);
        if (batch.size() >= Batch)
            flush();
    }
    flush();
}

// The multisets that more forms have than a name has exchanges; the
// number of those forms.
std::size_t Matcher::findCrowded()
{
    std::vector<std::pair<std::uint64_t, std::uint32_t>> multisets; // and the length
    const auto spaced = std::size_t(std::count_if(words_.begin(), words_.end(),
                                                  [](const Forms &forms) { return forms.compact != NoCompact; }));
    afford((words_.size() + spaced) * sizeof(multisets[0]));
    multisets.reserve(words_.size() + spaced);
    for (std::uint32_t id = 0; id < words_.size(); ++id) {
        const Forms &forms = words_[id];
        const auto addForm = [&](CharactersView f) {
            if (f.size() >= 2)
                multisets.emplace_back(MultisetKey(f.size(), Hash(f, scratch_.values_, scratch_.prefix_)),
                                       std::uint32_t(f.size()));
        };
        addForm(form(forms.begin, forms.size));
        if (forms.compact != NoCompact)
            addForm(form(forms.begin + forms.size, forms.compact));
    }
    std::sort(multisets.begin(), multisets.end());
    std::size_t crowding = 0;
    for (std::size_t i = 0, j = 0; i < multisets.size(); i = j) {
        while (j < multisets.size() && multisets[j].first == multisets[i].first)
            ++j;
        if (j - i > Exchanges(multisets[i].second)) {
            crowded_.push_back(multisets[i].first);
            crowding += j - i;
        }
    }
    return crowding;
}

void Matcher::build()
{
    buckets_ = {};
    filter_ = {};
    lists_ = {};
    crowded_ = {};
    // Each form has at most its length and two keys, and six more when it
    // has many anagrams.
    std::size_t keys = 0;
    for (const Forms &forms : words_)
        keys += forms.size + 2 + (forms.compact != NoCompact ? forms.compact + 2 : 0);
    // About six keys to a bucket of eight: most buckets have room, and a
    // look-up mostly reads one cache line; few of the keys missing get
    // that far, past the filter. The filter has eight bits a key and
    // passes one key in twenty that the table does not hold.
    try {
        // What the words grew by in doubling is no longer needed.
        afford(characters_.size() * sizeof(std::uint32_t));
        characters_.shrink_to_fit();
        afford(words_.size() * sizeof(Forms));
        words_.shrink_to_fit();
        keys += Pairs * findCrowded();
        const std::size_t count = std::max<std::size_t>(1, (keys + 5) / 6);
        const std::size_t words = std::max<std::size_t>(1, (keys + 7) / 8);
        afford(count * sizeof(Bucket) + words * sizeof(std::uint64_t));
        buckets_.resize(count);
        filter_.resize(words);
        const auto next = [&](std::uint64_t b) { return b + 1 == buckets_.size() ? 0 : b + 1; };
        // First the number of words each key has.
        insertAll([&](std::uint64_t key, std::uint32_t) {
            filter_[High(key, filter_.size())] |= FilterBits(key);
            const std::uint32_t fingerprint = std::max(std::uint32_t(key), std::uint32_t(1));
            for (std::uint64_t b = High(key, buckets_.size());; b = next(b)) {
                Bucket &bucket = buckets_[b];
                for (std::size_t s = 0; s < Slots; ++s) {
                    if (bucket.fingerprints[s] == fingerprint) {
                        ++bucket.values[s];
                        return;
                    }
                    if (bucket.fingerprints[s] == 0) {
                        bucket.fingerprints[s] = fingerprint;
                        bucket.values[s] = 1;
                        return;
                    }
                }
            }
        });
        // Then room in lists_ for each key that more than one word has.
        std::size_t size = 0;
        for (const Bucket &bucket : buckets_) {
            for (std::size_t s = 0; s < Slots && bucket.fingerprints[s] != 0; ++s)
                size += bucket.values[s] > 1 ? 1 + std::size_t(bucket.values[s]) : 0;
        }
        if (size >= List - 1)
            throw std::bad_alloc();
        afford(size * sizeof(std::uint32_t));
        lists_.assign(size, 0);
        constexpr std::uint32_t Single = ~std::uint32_t(0); // until its word is in
        std::uint32_t at = 0;
        for (Bucket &bucket : buckets_) {
            for (std::size_t s = 0; s < Slots && bucket.fingerprints[s] != 0; ++s) {
                const std::uint32_t words = bucket.values[s];
                bucket.values[s] = words == 1 ? Single : List | at;
                at += words == 1 ? 0 : 1 + words;
            }
        }
        // Then the words, each list in word order, its first place counting.
        insertAll([&](std::uint64_t key, std::uint32_t id) {
            std::uint32_t &value = const_cast<std::uint32_t &>(*find(key));
            if (value == Single) {
                value = id;
            } else {
                std::uint32_t *list = &lists_[value & ~List];
                list[1 + (*list)++] = id;
            }
        });
    } catch (...) {
        buckets_ = {};
        filter_ = {};
        lists_ = {};
        crowded_ = {};
        throw;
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
        // look up.
        const bool whole = hasLength(n) || hasLength(n + 1);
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
                at += (p == 0 || name[p] != name[p - 1]) && letters_.find(name[p]);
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

const std::vector<std::uint32_t> &Matcher::candidates(std::size_t i, CharactersView name, Scratch &scratch) const
{
    std::vector<std::uint32_t> &found = scratch.found_;
    found.clear();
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
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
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
// an exchange; after Hash of the name.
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
    keys.resize(Exchanges(n));
    std::size_t at = 0;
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
