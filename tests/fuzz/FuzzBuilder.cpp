// libFuzzer target: the builder against the reference list, for 8-bit words
// (the bytes as they are) and Unicode words (three bytes a code point),
// with a..z or an alphabet taken from the input; for the 8-bit words also
// the first occurrences told from the word alone and the first origin
// that the matcher gives, against a set of the entries seen.

#include "Encodings.h"
#include "FirstOccurrences.h"
#include "Matcher.h"
#include "MisspellList.h"
#include "ReferenceList.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr std::size_t MaxPositions = 48;

template <typename Char>
void Check(const std::basic_string<Char> &word, const std::u32string &letters)
{
    typonaut::Letters<Char> encoded = typonaut::Letters<Char>::AToZ();
    std::basic_string<Char> reference = ReferenceLetters<std::basic_string<Char>>();
    if (!letters.empty()) {
        if constexpr (sizeof(Char) == 1)
            encoded = typonaut::ByteLetters(letters);
        else
            encoded = typonaut::Utf32Letters(letters);
        reference.assign(letters.begin(), letters.end());
    }
    std::vector<std::basic_string<Char>> streamed;
    typonaut::StreamMisspellList(
        word,
        [&](std::basic_string_view<Char> entry) {
            streamed.emplace_back(entry);
            return true;
        },
        encoded);
    if (streamed != ReferenceMisspellList(word, reference))
        __builtin_trap();
    if (typonaut::BuildMisspellList(word, encoded) != streamed)
        __builtin_trap();
}

void CheckFirsts(const std::string &word, const std::u32string &letters)
{
    const typonaut::PositionedWord<char> positioned(word);
    const auto encoded = letters.empty() ? typonaut::Letters<char>::AToZ() : typonaut::ByteLetters(letters);
    const auto packed = letters.empty() ? typonaut::PackedLetters() : typonaut::PackedLetters(letters, true);
    const typonaut::FirstOccurrences<char> firsts(positioned, encoded);
    typonaut::Characters characters, entryCharacters;
    typonaut::ToCharacters(word, true, characters);
    std::set<std::string> seen;
    typonaut::StreamMisspellEntries(
        positioned,
        [&](const typonaut::Entry<char> &entry) {
            const std::string text = entry.str();
            const bool first = seen.insert(text).second;
            if (firsts.isFirst(entry.origin()) != first)
                __builtin_trap();
            if (first) {
                typonaut::ToCharacters(text, true, entryCharacters);
                const auto origin = typonaut::FirstOrigin(characters, entryCharacters, packed);
                if (!origin || !(*origin == entry.origin()))
                    __builtin_trap();
            }
            return true;
        },
        encoded);
}

} // namespace

// The first byte: bit 0 for Unicode, bit 1 for an alphabet, whose size
// (1 to 8) the next byte gives and whose characters follow as the word's
// do; a repeated character or U+0000 is left out.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool unicode = data[0] & 1, alphabet = data[0] & 2;
    ++data;
    --size;
    const std::size_t width = unicode ? 3 : 1;
    const auto character = [&](std::size_t i) {
        if (!unicode)
            return char32_t(data[i]);
        char32_t c = (char32_t(data[i]) << 16 | char32_t(data[i + 1]) << 8 | data[i + 2]) % 0x110000;
        return c >= 0xD800 && c <= 0xDFFF ? char32_t(0xFFFD) : c;
    };
    std::u32string letters;
    if (alphabet && size > 0) {
        std::size_t k = 1 + data[0] % 8;
        ++data;
        --size;
        for (; k > 0 && size >= width; --k, data += width, size -= width) {
            const char32_t c = character(0);
            if (c != 0 && letters.find(c) == std::u32string::npos)
                letters.push_back(c);
        }
    }
    if (!unicode) {
        const std::string word(reinterpret_cast<const char *>(data), std::min(size, MaxPositions));
        Check(word, letters);
        CheckFirsts(word, letters);
        return 0;
    }
    std::u32string word;
    for (std::size_t i = 0; i + 2 < size && word.size() < MaxPositions; i += 3)
        word.push_back(character(i));
    Check(word, letters);
    return 0;
}
