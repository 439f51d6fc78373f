// Random words, each list compared entry by entry with the plain model.
// Replay a failure with TYPONAUT_SEED=<seed printed>.

#include "EditModel.h"
#include "MisspellList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kWordsPerKind = 2500;
constexpr std::size_t kMaxLength = 40;

std::uint64_t Seed()
{
    if (const char *given = std::getenv("TYPONAUT_SEED"))
        return std::strtoull(given, nullptr, 10);
    return std::random_device{}() ^ (std::uint64_t(std::random_device{}()) << 32);
}

template <typename Char>
std::vector<Char> Alphabet(const std::vector<char32_t> &beyondAscii)
{
    std::vector<Char> alphabet = {Char(' '), Char(' '), Char(' '), Char('\t'), Char('\0')};
    for (char c = 'a'; c <= 'z'; ++c)
        alphabet.push_back(Char(c));
    for (char c = 'A'; c <= 'Z'; ++c)
        alphabet.push_back(Char(c));
    for (char c = '0'; c <= '9'; ++c)
        alphabet.push_back(Char(c));
    for (char32_t c : beyondAscii)
        alphabet.push_back(Char(c));
    return alphabet;
}

template <typename Char>
std::string Describe(const std::basic_string<Char> &word)
{
    std::ostringstream out;
    out << "word of " << word.size() << " positions:";
    for (Char c : word)
        out << ' ' << std::hex << std::uint32_t(std::make_unsigned_t<Char>(c));
    return out.str();
}

template <typename Char>
void CompareRandomWords(const std::vector<Char> &alphabet, std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<std::size_t> length(0, kMaxLength);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    for (int w = 0; w < kWordsPerKind; ++w) {
        std::basic_string<Char> word;
        for (std::size_t n = length(random); n > 0; --n)
            word.push_back(alphabet[pick(random)]);

        const auto expected = ModelMisspellList(word);
        std::vector<std::basic_string<Char>> streamed;
        typonaut::StreamMisspellList(word, [&](std::basic_string_view<Char> entry) {
            streamed.emplace_back(entry);
            return true;
        });

        const std::size_t spaces = std::size_t(std::count(word.begin(), word.end(), Char(' ')));
        const std::size_t size =
            ModelSeriesSize(word.size()) + (spaces > 0 ? ModelSeriesSize(word.size() - spaces) : 0);
        ASSERT_EQ(expected.size(), size) << Describe(word);
        ASSERT_EQ(streamed.size(), size) << Describe(word);
        for (std::size_t i = 0; i < size; ++i)
            ASSERT_EQ(streamed[i], expected[i]) << "entry " << i << " of " << Describe(word);
        if (!word.empty()) {
            ASSERT_EQ(typonaut::BuildMisspellList(word), expected) << Describe(word);
        }
    }
}

} // namespace

TEST(Differential, EightBitWords)
{
    const std::uint64_t seed = Seed();
    SCOPED_TRACE("TYPONAUT_SEED=" + std::to_string(seed));
    CompareRandomWords(Alphabet<char>({0x80, 0xA0, 0xC9, 0xE9, 0xFF}), seed);
}

TEST(Differential, UnicodeWords)
{
    const std::uint64_t seed = Seed();
    SCOPED_TRACE("TYPONAUT_SEED=" + std::to_string(seed));
    CompareRandomWords(Alphabet<char32_t>({0xA0, 0xE9, 0x3000, 0x4E2D, 0xFFFD, 0x10000, 0x1F600, 0x10FFFF}), seed);
}
