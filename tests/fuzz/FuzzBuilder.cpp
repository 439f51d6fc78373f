// libFuzzer target: the builder against the reference list, for 8-bit words
// (the bytes as they are) and Unicode words (three bytes a code point).

#include "ReferenceList.h"
#include "MisspellList.h"

#include <cstddef>
#include <cstdint>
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool unicode = data[0] & 1;
    ++data;
    --size;
    if (!unicode) {
        Check(std::string(reinterpret_cast<const char *>(data), std::min(size, MaxPositions)));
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
