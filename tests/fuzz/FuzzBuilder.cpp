// libFuzzer target: the builder against the reference list, for 8-bit words
// (the bytes as they are) and Unicode words (three bytes a code point);
// for the 8-bit words also the first occurrences told from the word alone
// and the first origin that the matcher gives, against a set of the
// entries seen.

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
void Check(const std::basic_string<Char> &word)
{
    std::vector<std::basic_string<Char>> streamed;
    typonaut::StreamMisspellList(word, [&](std::basic_string_view<Char> entry) {
        streamed.emplace_back(entry);
        return true;
    });
    if (streamed != ReferenceMisspellList(word))
        __builtin_trap();
    if (!word.empty() && typonaut::BuildMisspellList(word) != streamed)
        __builtin_trap();
}

void CheckFirsts(const std::string &word)
{
    const typonaut::PositionedWord<char> positioned(word);
    const typonaut::FirstOccurrences<char> firsts(positioned);
    typonaut::Characters characters, entryCharacters;
    typonaut::ToCharacters(word, true, characters);
    std::set<std::string> seen;
    typonaut::StreamMisspellEntries(positioned, [&](const typonaut::Entry<char> &entry) {
        const std::string text = entry.str();
        const bool first = seen.insert(text).second;
        if (firsts.isFirst(entry.origin()) != first)
            __builtin_trap();
        if (first) {
            typonaut::ToCharacters(text, true, entryCharacters);
            const auto origin = typonaut::FirstOrigin(characters, entryCharacters);
            if (!origin || !(*origin == entry.origin()))
                __builtin_trap();
        }
        return true;
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool unicode = data[0] & 1;
    ++data;
    --size;
    if (!unicode) {
        const std::string word(reinterpret_cast<const char *>(data), std::min(size, MaxPositions));
        Check(word);
        CheckFirsts(word);
        return 0;
    }
    std::u32string word;
    for (std::size_t i = 0; i + 2 < size && word.size() < MaxPositions; i += 3) {
        char32_t c = (char32_t(data[i]) << 16 | char32_t(data[i + 1]) << 8 | data[i + 2]) % 0x110000;
        if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        word.push_back(c);
    }
    Check(word);
    return 0;
}
