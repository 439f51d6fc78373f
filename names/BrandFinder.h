#pragma once

// Protected brands anywhere in a name: each brand, or what one or two
// edits of it give, as a piece of a name's text. Each edit breaks at most
// one of the pieces a brand is cut in, but an exchange two: with one edit
// the brand in 2 pieces keeps one unchanged unless the edit is an
// exchange, and with two edits in 4 unless both are; then the brand's
// letters stand as they are, in another order, and the stretches of its
// length are looked up by their letters. More edits take 2k+1 pieces. A
// piece kept stands at most k characters from where it stands in the
// brand; the pieces, looked up at each character of the text by their
// characters packed in a key, give the places worth a look. Where more
// edits count between boundaries, the stretches between them are looked
// up by their letters too. Each place is checked exactly, as the lists
// have it.

#include "Alphabet.h"
#include "Dictionary.h"
#include "Encodings.h"
#include "KeyTable.h"
#include "Lookalikes.h"
#include "Origin.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace typonaut {

// Shorter brands stand in ordinary words by chance ("irs" in "first"):
// they count only where the letters joined to them are words.
inline constexpr std::size_t LongBrand = 7;

// The edits a brand may have where it stands: anywhere, and with a
// boundary at both ends (a whole label, or between hyphens and digits).
struct Allowance {
    unsigned inside = 0, between = 0;
};

// By the brand's length in code points, as measured on benign names: up
// to 4 exactly, or with one edit as a stretch of its own in the name's
// last label or in front of a public suffix; from 5 one edit, from 7 two
// between boundaries, from 10 two anywhere.
Allowance DefaultAllowance(std::size_t length);

// What decides, beyond the brands, whether an occurrence counts.
struct BrandRules {
    // For every brand, inside and between; else DefaultAllowance.
    std::optional<unsigned> edits;
    // The words that letters joined to a short brand may be; a run of
    // letters that is one of them reads as that word, not as a brand in
    // it or a typo of one. None: a short brand counts only with no letters
    // joined to it. Outlives the finder.
    const Dictionary *dictionary = nullptr;
    // Whether a label (UTF-8) is a public suffix of its own ("com"): with
    // the default allowance a short brand's edit counts in front of one.
    std::function<bool(std::string_view label)> suffix;
};

struct BrandOccurrence {
    std::size_t brand = 0;
    std::size_t begin = 0, end = 0; // code points of the text, [begin, end)
    unsigned edits = 0;
    Origin first, second; // the first edit when edits >= 1, the second when 2
    bool labels = false;  // whole labels in front of the text's last one
    std::size_t readings = 0;
};

// A text as a reader takes it, lookalikes read as the letters they look
// like: its characters, for each the character of the original it comes
// from (then one past the original's end), and the readings made, at
// characters of the original.
struct ReadText {
    // As the table of lookalikes makes them, taken over whole.
    using Reading = Lookalikes::Reading;
    Characters text;
    std::vector<std::size_t> from;
    std::vector<Reading> readings;
};

// How many of each letter a stretch of text holds, modulo 256: letters,
// hyphen and dot each a count of their own, digits one, the rest sharing
// three. A stretch shorter than 256 that lacks more than k of a brand's
// letters does not hold the brand with k edits.
struct alignas(16) LetterCounts {
    static constexpr std::size_t Size = 32;
    std::array<std::uint8_t, Size> of{};
    static std::size_t Of(std::uint32_t c) { return c - 'a' < 26 ? c - 'a' : OfOther(c); }
    static std::size_t OfOther(std::uint32_t c);
};

class BrandFinder
{
public:
    // Brands are domains' bases, which hold no space: only the round of
    // the word itself is looked at.
    BrandFinder(std::vector<Characters> brands, BrandRules rules, const Alphabet &alphabet);

    class Scratch
    {
        friend class BrandFinder;
        // From a piece: a brand whose edits moved it by nothing at `at`;
        // or, with a length, a stretch from `at` of that length.
        struct Candidate {
            std::uint64_t brandAndAt; // brand << 32 | at + AtBias
            std::uint32_t length, ends;
            auto operator<=>(const Candidate &) const = default;
        };
        std::vector<Candidate> candidates_;
        Characters entry_;
        std::vector<BrandOccurrence> read_;
        std::vector<std::uint32_t> sortedA_, sortedB_;
        std::vector<LetterCounts> upTo_;    // the letters before each place
        std::vector<std::uint64_t> sums_;   // of the letters' hashes up to each place
        std::vector<std::uint64_t> hashes_; // of a stretch's letters, in order
        std::vector<unsigned> row_;
        // Whether the letters before and after each place are words, once
        // a short brand asks.
        std::vector<std::uint8_t> wordsBefore_, wordsAfter_;
        bool words_ = false;
        std::size_t lastDot_ = 0; // in the name's text, or NoDot
    };

    // The best occurrence of each brand in `text` (fewest edits, then
    // whole labels before part of one, leftmost, shortest), by brand.
    void find(CharactersView text, Scratch &scratch, std::vector<BrandOccurrence> &found) const;
    // The same in `text` and in its reading, whose occurrences count the
    // readings they cover and stand where they come from in `text`, at its
    // boundaries and labels: fewer edits first, then fewer readings, then
    // as above.
    void find(CharactersView text, const ReadText &read, Scratch &scratch, std::vector<BrandOccurrence> &found) const;

    std::size_t brands() const { return brands_.size(); }
    std::size_t brandSize(std::size_t brand) const { return brands_[brand].size(); }
    Allowance allowanceOf(std::size_t brand) const;

    // The pieces the scan looks for, and each place where one ends in
    // `text`: hit(piece, end), `end` one past its last character.
    struct Piece {
        std::uint32_t brand;
        std::uint32_t letters; // bit l: the brand has letters counted at l
        std::uint16_t offset, size; // in the brand
        // What the scan asks of the brand at each hit, at hand: the
        // stretch it may stand in with its edits inside, from `back`
        // before the piece's end to `ahead` after it; those edits; and
        // whether the piece is where the brand begins or ends.
        std::uint16_t back, ahead;
        std::uint8_t inside, ends;
    };
    const std::vector<Piece> &pieces() const { return outputs_; }
    template <class Hit>
    void scan(CharactersView text, Hit &&hit) const
    {
        // A stretch of the text at a time, in three passes, so that the
        // table's entries and then the pieces are fetched from memory
        // together, not one after the other: the keys, then where their
        // pieces are, then the hits.
        constexpr std::size_t Stretch = 32, MostLengths = 8; // pieces are cut to 8 symbols
        struct Slot {
            const std::uint32_t *first;
            std::size_t end;
        };
        struct Found {
            std::uint32_t from, to;
            std::size_t end;
        };
        std::array<Slot, Stretch * MostLengths> slots;
        std::array<Found, Stretch * MostLengths> found;
        // The last symbols read, bits_ each, the latest lowest; and how
        // many of them are pieces' characters.
        std::uint64_t window = 0;
        std::size_t run = 0;
        for (std::size_t begin = 0; begin < text.size(); begin += Stretch) {
            std::size_t keys = 0, pieces = 0;
            for (std::size_t t = begin; t < std::min(begin + Stretch, text.size()); ++t) {
                const std::uint32_t s = symbol(text[t]);
                window = window << bits_ | s;
                run = s == 0 ? 0 : run + 1;
                for (const PieceLength &length : lengths_) {
                    if (length.size > run)
                        break;
                    const std::uint64_t key = window & length.mask;
                    if (!length.first.empty()) {
                        slots[keys++] = {length.first.data() + key, t + 1};
                        __builtin_prefetch(length.first.data() + key);
                    } else {
                        pieceKeys_.find(key, [&](std::uint32_t piece) { hit(outputs_[piece], t + 1); });
                    }
                }
            }
            for (std::size_t k = 0; k < keys; ++k) {
                const std::uint32_t from = slots[k].first[0], to = slots[k].first[1];
                if (from < to) {
                    found[pieces++] = {from, to, slots[k].end};
                    __builtin_prefetch(outputs_.data() + from);
                }
            }
            for (std::size_t f = 0; f < pieces; ++f) {
                for (std::uint32_t p = found[f].from; p < found[f].to; ++p)
                    hit(outputs_[p], found[f].end);
            }
        }
    }

    // How `window` stands to `brand` within `edits` edits: 0 when equal, 1
    // with the first origin in the brand's list, 2 with the first entry of
    // that list whose own list holds it; nothing beyond.
    struct Edits {
        unsigned edits = 0;
        Origin first, second;
    };
    std::optional<Edits> check(CharactersView brand, CharactersView window, unsigned edits, Scratch &scratch) const;

private:
    std::uint32_t symbol(std::uint32_t c) const
    {
        if (c < 128)
            return ascii_[c];
        const auto at = symbols_.find(c);
        return at == symbols_.end() ? 0 : at->second;
    }
    // `searched` is the name's text or its reading; `place` tells where
    // its windows stand in the name's text.
    template <class Place>
    void search(CharactersView searched, const Place &place, Scratch &scratch,
                std::vector<BrandOccurrence> &found) const;
    bool twoEdits(CharactersView brand, CharactersView window, Scratch &scratch, Edits &edits) const;
    // Whether an occurrence with `edits` edits at [begin, end) of `text`
    // counts for `brand`.
    bool counts(std::size_t brand, CharactersView text, std::size_t begin, std::size_t end, CharactersView window,
                const Edits &edits, Scratch &scratch) const;

    static constexpr std::size_t NoDot = std::size_t(-1);
    // Where a brand would begin, which an edit may put before the text.
    static constexpr std::uint32_t AtBias = std::uint32_t(1) << 31;

    std::vector<Characters> brands_;
    BrandRules rules_;
    std::vector<Allowance> allowances_;
    std::vector<LetterCounts> counts_; // of each brand's letters
    std::vector<std::uint8_t> counted_; // whether its stretches are counted
    PackedLetters packed_;
    Characters letters_; // the alphabet packed, in its order
    // The pieces by their symbols, bits_ each, the first highest: symbols
    // number the pieces' characters from 1, 0 any other. A piece longer
    // than fits in a key is looked for by its start.
    std::uint32_t ascii_[128] = {};
    std::unordered_map<std::uint32_t, std::uint32_t> symbols_;
    std::uint32_t width_ = 1; // symbols
    unsigned bits_ = 1;
    // Pieces are in order of size and key. Short keys index a table of
    // where their pieces begin, at hand in the cache; longer ones are
    // looked up.
    struct PieceLength {
        std::size_t size;
        std::uint64_t mask;
        std::vector<std::uint32_t> first; // by key, then the end; or none
    };
    std::vector<PieceLength> lengths_; // shortest first
    KeyTable pieceKeys_;
    std::vector<Piece> outputs_;
    // Brands too short to cut in enough pieces: tried everywhere.
    std::vector<std::uint32_t> everywhere_;

    // Brands by the letters of a stretch: a sum of the letters' hashes,
    // and its length.
    KeyTable between_{KeyTable::Keys::Random};
    std::size_t betweenShortest_ = 0, betweenLongest_ = 0;
    unsigned betweenMost_ = 0;
    std::uint64_t betweenSizes_ = 0; // bit s: a key of s letters; 64 and more all

    // Brands cut in k+1 or k+2 pieces, by their letters; and their lengths.
    KeyTable exchanged_{KeyTable::Keys::Random};
    std::vector<std::uint32_t> exchangedLengths_;
    std::uint32_t exchangedLetters_ = 0; // as LetterCounts counts them, bit by bit
};

// A text's boundaries for brands found inside labels.
inline bool IsBoundary(std::uint32_t c)
{
    return c == '.' || c == '-' || (c >= '0' && c <= '9');
}

} // namespace typonaut
