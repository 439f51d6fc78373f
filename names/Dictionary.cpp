/*
 * Keeps a word list as one string of lower case letters, with a table from each word's hash to its
 * place, and tells whether letters are a word or several words in a row. add() fills both, and
 * finish() follows the last add() before look-ups. The look-ups build the same polynomial hash
 * letter by letter, and isWord() confirms each hit. splits() and runs() extend from places already
 * reached, so they need not try each way to divide the letters.
 */
#include "Dictionary.h"

#include "TextFile.h"

#include <algorithm>
#include <array>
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

} // namespace

Dictionary::Dictionary(std::span<const std::string> words)
{
    for (const std::string &line : words)
        add(line);
    byHash_.finish();
}

void Dictionary::add(std::string_view line)
{
    const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::size_t first = 0, last = line.size();
    while (first < last && space(line[first]))
        ++first;
    while (last > first && space(line[last - 1]))
        --last;
    const std::size_t size = last - first;
    if (size < ShortestWord || size > LongestWord)
        return;
    std::uint64_t hash = 0;
    for (std::size_t i = first; i < last; ++i) {
        // Setting this bit makes capitals lower case, 'A' (0x41) to 'a' (0x61). It brings no other
        // byte into the range: '@' becomes 0x60 and '[' becomes 0x7B, just outside it.
        const auto c = static_cast<unsigned char>(line[i] | 0x20);
        // Nothing has been stored yet, so a rejected line leaves no trace.
        if (c < 'a' || c > 'z')
            return;
        hash = hash * Base + c;
    }
    const auto at = std::uint32_t(text_.size());
    text_.append(line.substr(first, size));
    for (std::size_t i = at; i < text_.size(); ++i)
        text_[i] = char(text_[i] | 0x20);
    // The index that the word gets on the next line; the two must stay in step.
    byHash_.add(hash, std::uint32_t(words_.size()));
    words_.push_back({at, std::uint32_t(size)});
    longest_ = std::max(longest_, size);
}

Dictionary Dictionary::Load(const std::string &path)
{
    const std::string content = ReadTextFile(path);
    Dictionary dictionary;
    // A word list is read at each start: its lines are counted first, so
    // that nothing grows as they are read.
    const auto lines = std::size_t(std::count(content.begin(), content.end(), '\n')) + 1;
    dictionary.text_.reserve(content.size());
    dictionary.words_.reserve(lines);
    dictionary.byHash_.reserve(lines);
    for (std::size_t begin = 0; begin < content.size();) {
        const std::size_t end = std::min(content.find('\n', begin), content.size());
        dictionary.add(std::string_view(content).substr(begin, end - begin));
        begin = end + 1;
    }
    dictionary.byHash_.finish();
    return dictionary;
}

// Equal hashes do not prove equal words, so the letters are compared too, their number included.
bool Dictionary::isWord(std::uint64_t hash, CharactersView letters) const
{
    bool found = false;
    byHash_.find(hash, [&](std::uint32_t i) {
        const Word &w = words_[i];
        const std::string_view word = std::string_view(text_).substr(w.at, w.size);
        found = found || std::equal(word.begin(), word.end(), letters.begin(), letters.end(),
                                    [](char a, std::uint32_t b) { return static_cast<unsigned char>(a) == b; });
    });
    return found;
}

bool Dictionary::contains(CharactersView letters) const
{
    // With no words `longest_` is 0, so everything is turned away here.
    if (letters.size() < ShortestWord || letters.size() > longest_)
        return false;
    std::uint64_t hash = 0;
    for (std::uint32_t c : letters)
        hash = hash * Base + c;
    return isWord(hash, letters);
}

template <class Ended>
void Dictionary::wordsFrom(CharactersView text, std::size_t begin, bool (*boundary)(std::uint32_t), Ended &&ended) const
{
    std::uint64_t hash = 0;
    // Stops at the longest word, which bounds the work from each place however long the text is.
    for (std::size_t k = begin; k < text.size() && k - begin < longest_ && !boundary(text[k]); ++k) {
        hash = hash * Base + text[k];
        if (k + 1 - begin >= ShortestWord && isWord(hash, text.subspan(begin, k + 1 - begin)))
            ended(k + 1);
    }
}

bool Dictionary::splits(CharactersView letters) const
{
    const std::size_t size = letters.size();
    if (size > LongestSplit)
        throw std::invalid_argument("Dictionary::splits: more than LongestSplit letters");
    // Whether the letters before each place are words one after the other.
    std::array<bool, LongestSplit + 1> reached{};
    reached[0] = true;
    for (std::size_t a = 0; a < size; ++a) {
        // A word ends after the place where it begins, so reached[a] is final by the time `a` gets
        // there. With "login" and "help" as words, "loginhelp" reaches 5 from 0, then 9 from 5.
        if (reached[a])
            wordsFrom(letters, a, [](std::uint32_t) { return false; }, [&](std::size_t end) { reached[end] = true; });
    }
    return reached[size];
}

void Dictionary::runs(CharactersView text, bool (*boundary)(std::uint32_t), std::vector<std::uint8_t> &before,
                      std::vector<std::uint8_t> &after) const
{
    const std::size_t size = text.size();
    before.assign(size + 1, 0);
    after.assign(size + 1, 0);
    // From each place a split reaches, each word that begins there.
    for (std::size_t a = 0; a <= size; ++a) {
        // Each boundary starts a new run, so a run that does not split has no effect on the next
        // one.
        if (a == 0 || boundary(text[a - 1]))
            before[a] = 1;
        if (before[a])
            wordsFrom(text, a, boundary, [&](std::size_t end) { before[end] = 1; });
    }
    // Goes backwards, since after[k] has to be final before words that end at `k` can build on it.
    for (std::size_t k = size + 1; k-- > 0;) {
        if (k == size || boundary(text[k]))
            after[k] = 1;
        if (!after[k])
            continue;
        std::uint64_t hash = 0, power = 1;
        for (std::size_t a = k; a > 0 && k - a < longest_ && !boundary(text[a - 1]); --a) {
            // Adds a letter at the front: "abc" grows as c, b*Base + c, a*Base*Base + b*Base + c,
            // the value add() got from the other side. Both wrap modulo 2^64, so they still agree.
            hash += text[a - 1] * power;
            power *= Base;
            if (k + 1 - a >= ShortestWord && isWord(hash, text.subspan(a - 1, k + 1 - a)))
                after[a - 1] = 1;
        }
    }
}

} // namespace typonaut
