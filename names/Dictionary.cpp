#include "Dictionary.h"

#include "TextFile.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace typonaut {

namespace {

// A polynomial hash, the same whether a text is grown at its end or at
// its start: the sum of c times Base to the power of the characters
// after c.
constexpr std::uint64_t Base = 0x100000001B3ull;

// Where a hash's word goes in the table: the polynomial hash of a short
// word leaves most of its middle bits alike, so they are mixed first.
std::size_t SlotOf(std::uint64_t hash)
{
    hash ^= hash >> 33;
    hash *= 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 33;
    return std::size_t(hash);
}

// A word's two bits in the word of bits its mixed hash chooses.
std::uint64_t BitsOf(std::size_t mixed)
{
    return std::uint64_t(1) << (mixed >> 52 & 63) | std::uint64_t(1) << (mixed >> 58);
}

} // namespace

Dictionary::Dictionary(std::span<const std::string> words)
{
    for (const std::string &line : words)
        add(line);
    index();
}

void Dictionary::add(std::string_view line)
{
    const auto first = line.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string_view::npos)
        return;
    const std::string_view word = line.substr(first, line.find_last_not_of(" \t\r\n\v\f") + 1 - first);
    if (word.size() < ShortestWord || word.size() > LongestWord ||
        !std::all_of(word.begin(), word.end(), [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }))
        return;
    const auto at = std::uint32_t(text_.size());
    std::uint64_t hash = 0;
    for (char c : word) {
        text_ += char(c | 0x20);
        hash = hash * Base + static_cast<unsigned char>(c | 0x20);
    }
    words_.push_back({hash, at, std::uint32_t(word.size())});
    longest_ = std::max(longest_, word.size());
}

void Dictionary::index()
{
    slots_.assign(std::bit_ceil(2 * words_.size() + 2), 0);
    bits_.assign(std::bit_ceil(words_.size() / 4 + 1), 0);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = 0; i < words_.size(); ++i) {
        const std::size_t mixed = SlotOf(words_[i].hash);
        bits_[(mixed >> 20) & (bits_.size() - 1)] |= BitsOf(mixed);
        std::size_t at = mixed & mask;
        while (slots_[at] != 0)
            at = (at + 1) & mask;
        slots_[at] = std::uint32_t(i + 1);
    }
}

Dictionary Dictionary::Load(const std::string &path)
{
    const std::string content = ReadTextFile(path);
    Dictionary dictionary;
    for (std::size_t begin = 0; begin < content.size();) {
        const std::size_t end = std::min(content.find('\n', begin), content.size());
        dictionary.add(std::string_view(content).substr(begin, end - begin));
        begin = end + 1;
    }
    dictionary.index();
    return dictionary;
}

bool Dictionary::isWord(std::uint64_t hash, CharactersView letters) const
{
    if (slots_.empty())
        return false;
    // Most runs of letters are no word: two bits answer them from the
    // cache.
    const std::size_t mixed = SlotOf(hash);
    if ((bits_[(mixed >> 20) & (bits_.size() - 1)] & BitsOf(mixed)) != BitsOf(mixed))
        return false;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = mixed & mask; slots_[at] != 0; at = (at + 1) & mask) {
        const Word &w = words_[slots_[at] - 1];
        if (w.hash != hash)
            continue;
        const std::string_view word = std::string_view(text_).substr(w.at, w.size);
        if (std::equal(word.begin(), word.end(), letters.begin(), letters.end(),
                       [](char a, std::uint32_t b) { return static_cast<unsigned char>(a) == b; }))
            return true;
    }
    return false;
}

bool Dictionary::contains(CharactersView letters) const
{
    if (letters.size() < ShortestWord || letters.size() > longest_)
        return false;
    std::uint64_t hash = 0;
    for (std::uint32_t c : letters)
        hash = hash * Base + c;
    return isWord(hash, letters);
}

void Dictionary::runs(CharactersView text, bool (*boundary)(std::uint32_t), std::vector<std::uint8_t> &before,
                      std::vector<std::uint8_t> &after) const
{
    const std::size_t size = text.size();
    before.assign(size + 1, 0);
    after.assign(size + 1, 0);
    // From each place a split reaches, each word that begins there.
    for (std::size_t a = 0; a <= size; ++a) {
        if (a == 0 || boundary(text[a - 1]))
            before[a] = 1;
        if (!before[a])
            continue;
        std::uint64_t hash = 0;
        for (std::size_t k = a; k < size && k - a < longest_ && !boundary(text[k]); ++k) {
            hash = hash * Base + text[k];
            if (k + 1 - a >= ShortestWord && isWord(hash, text.subspan(a, k + 1 - a)))
                before[k + 1] = 1;
        }
    }
    for (std::size_t k = size + 1; k-- > 0;) {
        if (k == size || boundary(text[k]))
            after[k] = 1;
        if (!after[k])
            continue;
        std::uint64_t hash = 0, power = 1;
        for (std::size_t a = k; a > 0 && k - a < longest_ && !boundary(text[a - 1]); --a) {
            hash += text[a - 1] * power;
            power *= Base;
            if (k + 1 - a >= ShortestWord && isWord(hash, text.subspan(a - 1, k + 1 - a)))
                after[a - 1] = 1;
        }
    }
}

} // namespace typonaut
