#pragma once

// Which protected words' lists hold a name, and where in each list it
// first stands, without making the lists: 100,000 words of 20 characters
// have 127 million entries. Memory grows with the words' total length,
// and the time for a name with the name's length, not with the number of
// words.
//
// A name x is in the list of a form f (the word, or the word without its
// spaces) when one edit of f gives x. Each of the four series is found
// through one pair of keys, hashes that f stores in one flat table and x
// looks up, all at once (a letter: a character of the alphabet, a..z
// unless another is given):
//
//   series        x is f with                 key stored for f      key looked up for x
//   deletion      one character deleted       each deletion of f    x
//   insertion     a letter inserted           f                     each deletion of x at a letter
//   substitution  one character replaced by   each deletion of f    each deletion of x at a letter
//                 a letter
//   exchange      two characters exchanged,   f's characters as a   x's characters as a multiset
//                 at any two positions        multiset
//
// x equal to f is in f's list as a letter put in its own place or as two
// equal characters exchanged, and so is found through the last two rows:
// x itself is looked up only when some form is one longer. Each word found
// is checked exactly. When more forms are anagrams of x than x has
// exchanges, they store the hash of each pair of their quarters too (an
// exchange leaves two of the four as they were), and x looks those up;
// when even a pair is shared by too many, x's exchanges and x itself are
// looked up against the forms' own hashes. Either way the work for a name
// stays bounded by its length.

#include "Encodings.h"
#include "ExactCheck.h"
#include "MatcherMemory.h"
#include "Origin.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace typonaut {

class Matcher
{
    // A word's characters in Words::characters_, then those of the word
    // without its spaces, when it has any.
    struct Forms {
        std::uint64_t begin = 0;
        std::uint32_t size = 0, noSpace = Absent; // the size of each
    };
    static constexpr std::uint32_t Absent = ~std::uint32_t(0); // a word without a space

public:
    // What matching one name needs besides the index: a thread that
    // matches while others do too uses a Scratch of its own.
    class Scratch
    {
        friend class Matcher;
        // A name's keys in keys_, its multiset's first when it has one.
        struct Name {
            std::size_t from, to;
            bool multiset;
        };
        std::vector<std::uint64_t> values_, prefix_, powers_, keys_, exchanges_;
        std::vector<Name> names_;
        // The words that each name of a batch may be in the list of, in
        // word order: the i-th name's from foundAt_[i] to foundAt_[i + 1].
        std::vector<std::uint32_t> found_;
        std::vector<std::size_t> foundAt_;
    };

    // The protected words, gathered one at a time; the matcher is made of
    // them all at once.
    class Words
    {
    public:
        explicit Words(PackedLetters letters = PackedLetters()) : letters_(std::move(letters)) {}

        // Adds a protected word, numbered from 0 in the order added.
        // Throws std::bad_alloc rather than take more memory than the
        // system has available or than the limit allows.
        void add(CharactersView word);
        // At most this many bytes for the words and their index.
        void setMemoryLimit(std::size_t bytes) { memoryLimit_ = bytes; }
        // The bytes that the words take.
        std::size_t heldBytes() const;

    private:
        friend class Matcher;
        // Throws std::bad_alloc when `bytes` more than `held` would not fit.
        void afford(std::size_t held, std::size_t bytes) const;

        PackedLetters letters_;
        std::size_t memoryLimit_ = ~std::size_t(0);
        std::vector<std::uint32_t> characters_; // every form's, one after another
        std::vector<Forms> forms_;
        std::vector<bool> lengths_; // the lengths that some form has
    };

    // Indexes the words. Throws std::bad_alloc as Words::add does, and
    // then leaves `words` as they were.
    explicit Matcher(Words &&words);

    // Calls found(word number, origin) for each protected word whose list
    // holds `name`, in the order of the words. Any number of threads may
    // match at once, each with its own scratch.
    template <typename Found>
    void match(CharactersView name, Scratch &scratch, Found &&found) const
    {
        gather(std::span(&name, 1), scratch);
        for (std::uint32_t id : scratch.found_) {
            if (const auto origin = firstOrigin(id, name))
                found(std::size_t(id), *origin);
        }
    }
    // The same for each of `names`: found(i, word number, origin) for
    // names[i], in the order of the names. The look-ups of several names
    // overlap, which hides the wait for memory when the index is large.
    template <typename Found>
    void matchBatch(std::span<const CharactersView> names, Scratch &scratch, Found &&found) const
    {
        for (std::size_t begin = 0; begin < names.size(); begin += Batch) {
            const auto batch = names.subspan(begin, std::min(Batch, names.size() - begin));
            gather(batch, scratch);
            for (std::size_t i = 0; i < batch.size(); ++i) {
                for (std::size_t k = scratch.foundAt_[i]; k < scratch.foundAt_[i + 1]; ++k) {
                    const std::uint32_t id = scratch.found_[k];
                    if (const auto origin = firstOrigin(id, batch[i]))
                        found(begin + i, std::size_t(id), *origin);
                }
            }
        }
    }
    // The same with the matcher's own scratch, for one thread.
    template <typename Found>
    void match(CharactersView name, Found &&found)
    {
        match(name, scratch_, found);
    }

private:
    // Keys by fingerprint, ten to a cache line; a key whose bucket is full
    // goes on to the next. Fingerprint 0 marks an empty slot. A value is
    // the one word with the key, or, with List set, where in lists_ the
    // words with the key stand: their number, then the words. Keys of a
    // fingerprint in one bucket share their words, each checked exactly:
    // sixteen bits make that rare, and the table a fifth smaller than
    // thirty-two.
    static constexpr std::size_t Slots = 10;
    struct alignas(64) Bucket {
        std::uint16_t fingerprints[Slots] = {};
        std::uint32_t values[Slots] = {};
    };
    // Bits that neither the bucket nor the filter is chosen by.
    static std::uint16_t FingerprintOf(std::uint64_t key) { return std::max(std::uint16_t(key >> 32), std::uint16_t(1)); }
    static constexpr std::uint32_t List = std::uint32_t(1) << 31;

    struct Keyed {
        std::uint64_t key;
        std::uint32_t limit;
    };
    void keysOf(std::uint32_t id, std::vector<Keyed> &keys, Scratch &scratch) const;
    void quartersOf(std::uint32_t id, const std::vector<std::uint64_t> &multisets, std::vector<Keyed> &keys,
                    Scratch &scratch) const;
    template <typename Ids, typename KeysOf, typename Each>
    void insertAll(const Ids &ids, KeysOf &&keysOf, Each &&each);
    // Enough names that the memory each step waits for, for all of them,
    // is on its way at once.
    static constexpr std::size_t Batch = 32;
    // The words that each of `names` may be in the list of, in the
    // scratch, each with its characters on their way from memory.
    void gather(std::span<const CharactersView> names, Scratch &scratch) const;
    // Each name's probes, on their way from memory.
    void prepare(std::span<const CharactersView> names, Scratch &scratch) const;
    // Appends the words that the i-th name prepared may be in the list of.
    void candidates(std::size_t i, CharactersView name, Scratch &scratch) const;
    void anagrams(CharactersView name, Scratch &scratch) const;
    void exchanges(CharactersView name, Scratch &scratch) const;
    // False when the table cannot hold the key; true almost only when it does.
    bool mayHold(std::uint64_t key) const;
    // The value of the slot whose fingerprint matches, if any.
    const std::uint32_t *find(std::uint64_t key) const;
    void take(std::uint32_t value, std::vector<std::uint32_t> &found) const;
    std::uint32_t count(std::uint32_t value) const { return value & List ? lists_[value & ~List] : 1; }
    bool hasLength(std::size_t n) const { return n < words_.lengths_.size() && words_.lengths_[n]; }
    std::optional<Origin> firstOrigin(std::uint32_t id, CharactersView name) const;
    CharactersView form(std::uint64_t begin, std::uint32_t size) const
    {
        return CharactersView(words_.characters_).subspan(begin, size);
    }
    // The bytes that the words and their index take.
    std::size_t heldBytes() const;
    // Throws std::bad_alloc when `bytes` more would not fit.
    void afford(std::size_t bytes) const { words_.afford(heldBytes(), bytes); }
    void index();

    Words words_;
    std::vector<Bucket, matcher::PagesAllocator<Bucket>> buckets_;
    // Three bits a key in one word, for a look-up that touches only what
    // stays in the cache when the key is missing, as most are.
    std::vector<std::uint64_t, matcher::PagesAllocator<std::uint64_t>> filter_;
    std::vector<std::uint32_t> lists_;
    // The multiset keys of forms with many anagrams, sorted: those forms
    // are indexed by their pairs of quarters as well.
    std::vector<std::uint64_t> crowded_;
    Scratch scratch_;
};

} // namespace typonaut
