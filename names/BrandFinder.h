#pragma once

// Protected brands anywhere in a name: each brand, or what one or two
// edits of it give, as a piece of a name's text. With k edits a brand cut
// in 2k+1 pieces keeps one of them unchanged (an exchange may break two),
// at most k characters from where it stands in the brand; one scan of the
// text for all pieces at once (Aho-Corasick, in flat tables) gives the
// few places worth a look, and each is checked exactly, as the lists
// have it.

#include "Alphabet.h"
#include "Encodings.h"
#include "Origin.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace typonaut {

// From this many characters a brand matches within two edits, and
// anywhere in a label; shorter ones within one, at a boundary.
inline constexpr std::size_t LongBrand = 7;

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
    struct Reading {
        std::size_t at = 0, size = 0;
        std::string glyph, reading;
    };
    Characters text;
    std::vector<std::size_t> from;
    std::vector<Reading> readings;
};

class BrandFinder
{
public:
    // `edits`, when given, for every brand; else by the brand's length.
    // Brands are domains' bases, which hold no space: only the round of
    // the word itself is looked at.
    BrandFinder(std::vector<Characters> brands, std::optional<unsigned> edits, const Alphabet &alphabet);

    class Scratch
    {
        friend class BrandFinder;
        std::vector<std::uint64_t> candidates_; // brand << 32 | start
        Characters entry_;
        std::vector<BrandOccurrence> read_;
        std::vector<std::uint32_t> sortedA_, sortedB_;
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
    unsigned editsOf(std::size_t brand) const;

    // How `window` stands to `brand` within `edits` edits: 0 when equal, 1
    // with the first origin in the brand's list, 2 with the first entry of
    // that list whose own list holds it; nothing beyond.
    struct Edits {
        unsigned edits = 0;
        Origin first, second;
    };
    std::optional<Edits> check(CharactersView brand, CharactersView window, unsigned edits, Scratch &scratch) const;

private:
    struct Output {
        std::uint32_t brand;
        std::uint16_t offset, size; // of the piece in the brand
    };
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

    std::vector<Characters> brands_;
    std::optional<unsigned> edits_;
    PackedLetters packed_;
    Characters letters_; // the alphabet packed, in its order
    // The automaton: symbols are the pieces' characters, 0 any other.
    std::uint32_t ascii_[128] = {};
    std::unordered_map<std::uint32_t, std::uint32_t> symbols_;
    std::uint32_t width_ = 1;                  // symbols
    std::vector<std::uint32_t> next_;          // state * width_ + symbol
    std::vector<std::uint32_t> outBegin_;      // outputs of a state, in outputs_, then the end
    std::vector<std::uint32_t> outLink_;       // the longest proper suffix state with outputs, 0 none
    std::vector<Output> outputs_;
    // Brands too short to cut in enough pieces: tried everywhere.
    std::vector<std::uint32_t> everywhere_;
};

// A text's boundaries for brands found inside labels.
inline bool IsBoundary(std::uint32_t c)
{
    return c == '.' || c == '-' || (c >= '0' && c <= '9');
}

} // namespace typonaut
