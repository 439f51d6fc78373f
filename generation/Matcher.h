#pragma once

// Which protected words' lists hold a name, and where in each list it
// first stands, without making the lists: 100,000 words of 20 characters
// have 127 million entries. Memory grows with the words' total length,
// and the time for a name with the name's length.
//
// A name x is in the list of a form f (the word, or the word without its
// spaces) exactly when
// - x is f with one character deleted: x is then one of f's deletions;
// - x is f with one character replaced by a letter, or f itself: x and f
//   are then equal but for one position, where x holds a letter;
// - x is f with a letter inserted: f is then x with one letter deleted;
// (a letter: a character of the alphabet, a..z unless another is given)
// - x is f with two characters exchanged: x and f then hold the same
//   characters, in the same number.
// So f is indexed by its hash, its deletions' hashes, its hashes with one
// position masked and the hash of its characters as a multiset; a name
// looks up the matching keys, and each word found is checked exactly.

#include "MisspellList.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace typonaut {

// Characters as numbers, one a position: the bytes of each character
// packed into one value.
using Characters = std::vector<std::uint32_t>;
using CharactersView = std::span<const std::uint32_t>;

// The characters of strict UTF-8 text, or of bytes one a position; false
// for bytes that are not strict UTF-8.
bool ToCharacters(std::string_view text, bool bytes, Characters &out);

// An alphabet as characters of ToCharacters, each with its code point.
class PackedLetters
{
public:
    // a..z.
    PackedLetters();
    // With `bytes` each code point, at most U+00FF, stands for the byte of
    // its value; else for its UTF-8.
    PackedLetters(std::u32string_view letters, bool bytes);

    // The code point that `c` is, when the alphabet holds it; else 0.
    char32_t find(std::uint32_t c) const
    {
        if (c < Low)
            return low_[c];
        const auto at = std::lower_bound(high_.begin(), high_.end(), std::pair(c, char32_t(0)));
        return at != high_.end() && at->first == c ? at->second : 0;
    }

private:
    static constexpr std::uint32_t Low = 256;
    char32_t low_[Low] = {};
    std::vector<std::pair<std::uint32_t, char32_t>> high_; // sorted
};

// Where `name` first stands in the list of `word` (both rounds), if it
// stands there at all.
std::optional<Origin> FirstOrigin(CharactersView word, CharactersView name,
                                  const PackedLetters &letters = PackedLetters());

class Matcher
{
public:
    explicit Matcher(PackedLetters letters = PackedLetters()) : letters_(std::move(letters)) {}

    // Adds a protected word, numbered from 0 in the order added.
    void add(const Characters &word);
    // Makes the index; after the last add and before the first match.
    void build();

    // Calls found(word number, origin) for each protected word whose list
    // holds `name`, in the order of the words.
    template <typename Found>
    void match(CharactersView name, Found &&found)
    {
        for (std::uint32_t id : candidates(name)) {
            if (const auto origin = firstOrigin(id, name))
                found(std::size_t(id), *origin);
        }
    }

private:
    struct Span {
        std::size_t begin = 0, size = 0;
    };
    // A word, and the word without its spaces when it has any.
    struct Forms {
        Span word;
        std::optional<Span> compact;
    };
    struct Range {
        std::uint32_t begin = 0, end = 0;
    };

    Span store(CharactersView form, std::uint32_t id);
    const std::vector<std::uint32_t> &candidates(CharactersView name);
    void lookUp(std::uint64_t key);
    std::optional<Origin> firstOrigin(std::uint32_t id, CharactersView name) const;
    CharactersView form(Span span) const { return CharactersView(characters_).subspan(span.begin, span.size); }

    PackedLetters letters_;
    std::vector<std::uint32_t> characters_; // every form's, one after another
    std::vector<Forms> words_;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> pending_; // (key, word) until build()
    std::unordered_map<std::uint64_t, Range> index_;                // key: its words in ids_
    std::vector<std::uint32_t> ids_;
    // Scratch for one name.
    std::vector<std::uint32_t> found_;
    std::vector<std::uint64_t> prefix_;
};

} // namespace typonaut
