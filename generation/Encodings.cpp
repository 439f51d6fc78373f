/*
 * Converts characters between code points and the units of UTF-8, UTF-16, UTF-32 or plain bytes,
 * and records where each one starts. Utf8SequenceLength is the one test of valid UTF-8 here: the
 * functions that read UTF-8 text step through it by the length returned and give up at a zero.
 * ToCharacters packs text, and PackedLetters packs an alphabet, into the same integer form, so the
 * two can be compared directly.
 */
#include "Encodings.h"

#include <algorithm>
#include <string>
#include <vector>

namespace typonaut {

namespace {

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// `starts` holds one offset more than there are characters, so character k takes the units from
// starts[k] up to starts[k + 1]: "aé" in UTF-8 gives 0, 1, 3.
template <typename Unit, typename Encode>
Letters<Unit> Encoded(std::u32string_view characters, Encode encode)
{
    std::basic_string<Unit> units;
    std::vector<std::size_t> starts = {0};
    for (char32_t c : characters) {
        encode(c, units);
        starts.push_back(units.size());
    }
    return Letters<Unit>(std::u32string(characters), std::move(units), std::move(starts));
}

// The packed form of a code point, as ToCharacters gives it.
std::uint32_t Packed(char32_t c, bool bytes)
{
    if (bytes)
        return std::uint32_t(c);
    // The UTF-8 bytes, the first one highest: é is C3 A9 and becomes 0xC3A9, but 0xE9 with
    // `bytes`. ToCharacters has to build the same value, or equal characters would no longer
    // compare equal.
    std::string utf8;
    AppendUtf8(c, utf8);
    std::uint32_t packed = 0;
    for (char unit : utf8)
        packed = packed << 8 | static_cast<unsigned char>(unit);
    return packed;
}

} // namespace

// Takes any value without a check, so the caller has to pass a valid code point. U+20AC takes the
// third branch and gives E2 82 AC.
void AppendUtf8(char32_t c, std::string &out)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
    } else if (c < 0x10000) {
        out += {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
    } else {
        out += {char(0xF0 | (c >> 18)), char(0x80 | ((c >> 12) & 0x3F)), char(0x80 | ((c >> 6) & 0x3F)),
                char(0x80 | (c & 0x3F))};
    }
}

void AppendUtf16(char32_t c, std::u16string &out)
{
    if (c < 0x10000) {
        out += char16_t(c);
    } else {
        // The 20 bits left after subtracting 0x10000 are split in halves: U+1F600 leaves 0xF600,
        // whose upper part 0x3D gives D83D and lower part 0x200 gives DE00.
        out += char16_t(0xD800 + ((c - 0x10000) >> 10));
        out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
}

Letters<char> Utf8Letters(std::u32string_view characters)
{
    return Encoded<char>(characters, AppendUtf8);
}

Letters<char> ByteLetters(std::u32string_view characters)
{
    // The cast keeps the low 8 bits, so characters above U+00FF would lose their value here.
    return Encoded<char>(characters, [](char32_t c, std::string &out) { out += char(static_cast<unsigned char>(c)); });
}

Letters<char16_t> Utf16Letters(std::u32string_view characters)
{
    return Encoded<char16_t>(characters, AppendUtf16);
}

Letters<char32_t> Utf32Letters(std::u32string_view characters)
{
    return Encoded<char32_t>(characters, [](char32_t c, std::u32string &out) { out += c; });
}

// Looks only at the sequence that `bytes` begins with, not at what follows it. Zero stands for
// empty input as well as for a bad sequence, so loops stop at the end of the text before they ask.
std::size_t Utf8SequenceLength(std::string_view bytes)
{
    if (bytes.empty())
        return 0;
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80)
        return 1;
    std::size_t length;
    char32_t c, least;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, c = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, c = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, c = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    // Has to come before the loop, which reads as far as bytes[length - 1].
    if (bytes.size() < length)
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(bytes[k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (next & 0x3F);
    }
    // E0 80 AF decodes to 0x2F, below the 0x800 that three bytes are for, and is refused as
    // overlong.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}

PositionedWord<char16_t> Utf16Word(std::u16string_view text)
{
    std::u16string units(text);
    std::vector<std::size_t> starts;
    starts.reserve(units.size() + 1);
    for (std::size_t i = 0; i < units.size();) {
        starts.push_back(i);
        // A pair is one position of two units, so that an edit does not split it. The bounds test
        // comes before the look at the next unit.
        if (IsHighSurrogate(units[i]) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
            i += 2;
            continue;
        }
        // Half a pair on its own is replaced in the copy, not refused as bad UTF-8 is. U+FFFD is
        // also one unit, so the offsets stay right.
        if (IsHighSurrogate(units[i]) || IsLowSurrogate(units[i]))
            units[i] = u'\uFFFD';
        ++i;
    }
    starts.push_back(units.size());
    return PositionedWord<char16_t>(std::move(units), std::move(starts));
}

std::optional<PositionedWord<char>> Utf8Word(std::string_view bytes)
{
    // ASCII, most words.
    if (IsAscii(bytes))
        return PositionedWord<char>(bytes);
    std::vector<std::size_t> starts;
    starts.reserve(bytes.size() + 1);
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = Utf8SequenceLength(bytes.substr(i));
        // One bad sequence refuses the whole word.
        if (length == 0)
            return std::nullopt;
        starts.push_back(i);
        i += length;
    }
    starts.push_back(bytes.size());
    return PositionedWord<char>(bytes, std::move(starts));
}

// Empty text has length 0, which is not the same as the empty result for invalid text.
std::optional<std::size_t> Utf8Length(std::string_view bytes)
{
    std::size_t characters = 0;
    for (std::size_t i = 0; i < bytes.size(); ++characters) {
        const std::size_t length = Utf8SequenceLength(bytes.substr(i));
        if (length == 0)
            return std::nullopt;
        i += length;
    }
    return characters;
}

bool ToCharacters(std::string_view text, bool bytes, Characters &out)
{
    // Sized for the most there can be, one character a byte, then cut to the n written. On failure
    // `out` keeps the characters before the bad sequence.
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
    // An ASCII letter packs to its own value, so it is both index and content.
    for (char32_t c = U'a'; c <= U'z'; ++c)
        low_[c] = c;
}

PackedLetters::PackedLetters(std::u32string_view letters, bool bytes)
{
    for (char32_t c : letters) {
        const std::uint32_t packed = Packed(c, bytes);
        // Small packed values index a table directly; larger ones go to a list with the code point
        // beside them.
        if (packed < Low)
            low_[packed] = c;
        else
            high_.emplace_back(packed, c);
    }
    // The letters came in the alphabet's order, so the list is put in order once it is complete.
    std::sort(high_.begin(), high_.end());
}

} // namespace typonaut
