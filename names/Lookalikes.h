#pragma once

// Lookalikes as a reader of a name sees them: a letter with an accent or
// another mark reads as the letter without it, and each glyph of a table
// (data/lookalikes.txt, whose header gives its format) as the letters it
// is taken for: "еьау" (Cyrillic) reads as "ebay", "rnicrosoft" as
// "microsoft".

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace typonaut {

class Lookalikes
{
public:
    // Throws std::runtime_error when the file cannot be read, or with the
    // file and line of a line that is not a reading.
    explicit Lookalikes(const std::string &path);
    // The table the program holds, data/lookalikes.txt as it was built.
    static const Lookalikes &Held();

    // A glyph of the input, code points [at, at + size), read as `reading`;
    // `glyph` is those code points as they stand in the input.
    struct Reading {
        std::size_t at, size;
        std::string glyph, reading;
    };
    struct Read {
        std::string text; // UTF-8
        // For each code point of text, the code point of the input it comes
        // from (all of a reading's come from its glyph's first); then one
        // past the end. So text's code points [a, b) read input's
        // [from[a], from[b]).
        std::vector<std::size_t> from;
        std::vector<Reading> readings; // in order, none overlapping
    };

    // `text`, a compared form (UTF-8, case folded), as it reads: first each
    // letter with its marks (Unicode's nonspacing marks, after canonical
    // decomposition) as the letter without them, each letter on its own;
    // then, from left to right, the longest glyph of the table at each
    // place as its reading, and on after the glyph. A glyph of the table
    // over letters that lost their marks is one reading, of all of them
    // ("ŕn" reads as "m"); a letter that lost its marks and is in no glyph
    // is one of its own ("é" as "e"). A byte that begins no UTF-8 sequence
    // stands for itself, one code point.
    void read(std::string_view text, Read &out) const;

private:
    Lookalikes() = default;
    // The lines of `content`; `name` for messages.
    void parse(std::string_view content, const std::string &name);

    struct Glyph {
        std::string text, reading;
        std::size_t readingSize = 0; // code points
    };
    void readAscii(std::string_view text, Read &out) const;
    void readUnicode(std::string_view text, Read &out) const;
    // What the two bytes at `at` (the second being 0 at the end) may
    // begin: most letters that begin a glyph ("r" of "rn") do not begin it
    // there.
    static constexpr std::uint8_t BeginsGlyph = 1, NotAscii = 2;
    std::uint8_t pairAt(std::string_view text, std::size_t at) const
    {
        const auto first = static_cast<unsigned char>(text[at]);
        const auto second = at + 1 < text.size() ? static_cast<unsigned char>(text[at + 1]) : 0u;
        return pairs_[first << 8 | second];
    }

    std::vector<Glyph> glyphs_;
    // The glyphs that begin with each byte, longest first.
    std::array<std::vector<std::uint32_t>, 256> byFirstByte_;
    // Of each two bytes.
    std::array<std::uint8_t, 65536> pairs_{};
};

} // namespace typonaut
