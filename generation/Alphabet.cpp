/*
 * Turns the text of an alphabet into its code points in two passes. The first splits the UTF-8
 * into characters and notes which were escaped; the second expands ranges and refuses repeats. The
 * note has to outlive the first pass, since an escaped hyphen and a bare one are the same
 * character but only the bare one makes a range.
 */
#include "Alphabet.h"

#include "Encodings.h"

#include <vector>

namespace typonaut {

namespace {

constexpr NamedAlphabet Named[] = {
    {"lower", "a-z"},
    {"ldh", "a-z0-9-"},
};

constexpr char32_t Surrogates = 0xD800, SurrogatesEnd = 0xE000, CodePoints = 0x110000;

// Characters in apostrophes, for a message.
std::string Quoted(std::u32string_view characters)
{
    std::string text = "'";
    for (char32_t c : characters)
        AppendUtf8(c, text);
    return text += '\'';
}

struct Item {
    char32_t c;
    bool escaped;
};

} // namespace

std::span<const NamedAlphabet> NamedAlphabets()
{
    return Named;
}

std::optional<std::u32string> ParseAlphabet(std::string_view set, std::string &error)
{
    for (const NamedAlphabet &named : Named) {
        // No set is itself a name, so this goes one level deep.
        if (set == named.name)
            return ParseAlphabet(named.set, error);
    }
    std::vector<Item> items;
    bool escape = false;
    for (std::size_t i = 0; i < set.size();) {
        const std::size_t length = Utf8SequenceLength(set.substr(i));
        if (length == 0) {
            error = "not valid UTF-8";
            return std::nullopt;
        }
        // The mask keeps the lead's own bits: 0xFF >> 3 = 0x1F for two bytes, 0xFF >> 5 = 0x07 for
        // four.
        char32_t c = static_cast<unsigned char>(set[i]) & (length == 1 ? 0x7F : 0xFF >> (length + 1));
        for (std::size_t k = 1; k < length; ++k)
            c = c << 6 | (static_cast<unsigned char>(set[i + k]) & 0x3F);
        i += length;
        if (!escape && c == U'\\') {
            escape = true;
            continue;
        }
        items.push_back({c, escape});
        escape = false;
    }
    if (escape) {
        error = "a backslash at the end";
        return std::nullopt;
    }
    if (items.empty()) {
        error = "no characters";
        return std::nullopt;
    }

    std::u32string letters;
    std::vector<bool> seen(CodePoints);
    for (std::size_t i = 0; i < items.size(); ++i) {
        char32_t first = items[i].c, last = first;
        // A range needs a character after the hyphen: in "a-z0-9-" the last one has none and is a
        // letter itself.
        if (i + 2 < items.size() && items[i + 1].c == U'-' && !items[i + 1].escaped) {
            last = items[i + 2].c;
            i += 2;
            if (last < first) {
                error = "reversed range " + Quoted(std::u32string{first, U'-', last});
                return std::nullopt;
            }
        }
        // Testing `first` is enough, as `last` is not below it.
        if (first == 0) {
            // The letter of an origin that has none.
            error = "U+0000 cannot be a letter";
            return std::nullopt;
        }
        for (char32_t c = first; c <= last; ++c) {
            // Strict UTF-8 lets no surrogate be an end of a range, so one that gets here runs to
            // U+E000 at least and the jump cannot pass `last`.
            if (c == Surrogates)
                c = SurrogatesEnd; // not characters
            if (seen[c]) {
                error = Quoted(std::u32string(1, c)) + " comes twice";
                return std::nullopt;
            }
            seen[c] = true;
            letters.push_back(c);
        }
    }
    return letters;
}

} // namespace typonaut
