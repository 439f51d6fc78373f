#pragma once

// The words of a language, as a word list has them (/usr/share/dict/words,
// one a line): letters joined to a short brand count only when they are
// such words one after the other, as in "ebaylogin", not "first" ("irs").

#include "Encodings.h"
#include "KeyTable.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace typonaut {

class Dictionary
{
public:
    // Words shorter than this are most pairs of letters: they would let
    // anything through.
    static constexpr std::size_t ShortestWord = 3;
    // Letters joined to a brand within a label are no longer than one.
    static constexpr std::size_t LongestWord = 63;

    // The words of ShortestWord to LongestWord ASCII letters, lower case;
    // lines with anything else (a possessive, an accent) are skipped.
    explicit Dictionary(std::span<const std::string> words);
    // The same from a file, one a line. Throws std::runtime_error when it
    // cannot be read.
    static Dictionary Load(const std::string &path);
    static std::string DefaultPath() { return "/usr/share/dict/words"; }

    std::size_t size() const { return words_.size(); }
    // Whether `letters` are one of the words.
    bool contains(CharactersView letters) const;

    // For each place i of `text` (0 to its size), whether the run of
    // characters that are not boundaries before it, back to a boundary or
    // the start, is words one after the other (`before`), and the run
    // after it, up to a boundary or the end (`after`). An empty run is.
    // Linear in the text for a given longest word.
    void runs(CharactersView text, bool (*boundary)(std::uint32_t), std::vector<std::uint8_t> &before,
              std::vector<std::uint8_t> &after) const;
    // Whether `letters`, up to LongestSplit of them, are words one after
    // the other, as runs() has a run: what a short text asks of one place
    // without the work of all.
    static constexpr std::size_t LongestSplit = 64;
    bool splits(CharactersView letters) const;

private:
    Dictionary() = default;
    void add(std::string_view line);
    bool isWord(std::uint64_t hash, CharactersView letters) const;
    // ended(end) for each word of `text` from `begin` to an end before
    // the first boundary.
    template <class Ended>
    void wordsFrom(CharactersView text, std::size_t begin, bool (*boundary)(std::uint32_t), Ended &&ended) const;

    // Each word's place in `text_`, and its index by the word's hash:
    // flat and made in one pass, as a word list of a hundred thousand
    // lines is read at each start; most runs of letters are no word, and
    // the table's bits say so from the cache.
    struct Word {
        std::uint32_t at, size;
    };
    std::vector<Word> words_;
    KeyTable byHash_;
    std::string text_;
    std::size_t longest_ = 0;
};

} // namespace typonaut
