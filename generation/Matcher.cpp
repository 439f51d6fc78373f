#include "Matcher.h"

#include "Encodings.h"

#include <algorithm>

namespace typonaut {

namespace {

constexpr std::uint32_t Space = ' ';

// splitmix64's finaliser: spreads every input bit over the whole value.
std::uint64_t Mix(std::uint64_t x)
{
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A polynomial hash over positions: sum of v(c_i) * Base^i, modulo 2^64.
// Base is odd, so it has an inverse, which shifts the positions after a
// deletion down by one.
constexpr std::uint64_t Base = 0x9E3779B97F4A7C15ull;

constexpr std::uint64_t Inverse(std::uint64_t b)
{
    std::uint64_t x = b; // Newton's iteration doubles the good bits each time
    for (int i = 0; i < 6; ++i)
        x *= 2 - b * x;
    return x;
}
constexpr std::uint64_t BaseInverse = Inverse(Base);
static_assert(Base * BaseInverse == 1);

std::uint64_t Value(std::uint32_t c)
{
    return Mix(c + 0x632BE59BD9B4E019ull);
}
// Stands for a masked position.
constexpr std::uint64_t Masked = 0x8CB92BA72F3D8DD7ull;

enum class Kind : std::uint64_t { Exact = 1, Deletion, Mask, Multiset };

std::uint64_t Key(Kind kind, std::size_t length, std::uint64_t hash)
{
    return Mix(hash ^ Mix((std::uint64_t(kind) << 56) ^ length));
}

// The hashes of one sequence that keys are made of.
class Hashes
{
public:
    Hashes(CharactersView text, std::vector<std::uint64_t> &prefix) : text_(text), prefix_(prefix)
    {
        prefix_.assign(1, 0);
        std::uint64_t power = 1;
        for (std::uint32_t c : text) {
            prefix_.push_back(prefix_.back() + Value(c) * power);
            multiset_ += Mix(Value(c));
            power *= Base;
        }
    }

    std::uint64_t whole() const { return prefix_.back(); }
    std::uint64_t multiset() const { return multiset_; }
    // Without position p.
    std::uint64_t deletion(std::size_t p) const
    {
        return prefix_[p] + (whole() - prefix_[p + 1]) * BaseInverse;
    }
    // With position p masked; `weight` is Base^p.
    std::uint64_t mask(std::size_t p, std::uint64_t weight) const
    {
        return whole() + (Masked - Value(text_[p])) * weight;
    }

private:
    CharactersView text_;
    std::vector<std::uint64_t> &prefix_;
    std::uint64_t multiset_ = 0;
};

std::size_t CommonPrefix(CharactersView a, CharactersView b)
{
    return std::size_t(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
}

std::size_t CommonSuffix(CharactersView a, CharactersView b)
{
    return std::size_t(std::mismatch(a.rbegin(), a.rend(), b.rbegin(), b.rend()).first - a.rbegin());
}

// Where x first stands in the four series of f.
std::optional<Origin> FirstInSeries(CharactersView f, CharactersView x, Round round, const PackedLetters &letters)
{
    const std::size_t n = f.size();
    if (x.size() + 1 == n) {
        // Deleting position i works when f and x agree before it and after.
        const std::size_t i = n - 1 - CommonSuffix(f, x);
        if (i <= CommonPrefix(f, x))
            return Origin{round, Series::Deletion, i + 1};
        return std::nullopt;
    }
    if (x.size() == n + 1) {
        // So does inserting at i, where x then holds a letter.
        const std::size_t i = n - CommonSuffix(x, f);
        if (const char32_t letter = letters.find(x[i]); letter && i <= CommonPrefix(x, f))
            return Origin{round, Series::Insertion, i + 1, 0, letter};
        return std::nullopt;
    }
    if (x.size() != n)
        return std::nullopt;
    // The positions where they differ; a third means no edit gives x.
    std::size_t differ[3], count = 0;
    for (std::size_t i = 0; i < n && count < 3; ++i) {
        if (f[i] != x[i])
            differ[count++] = i;
    }
    if (count == 0)
        return FirstSelfEntry(
            n, round, [&](std::size_t i) { return letters.find(f[i]); }, [f](std::size_t i) { return f[i]; });
    if (count == 1) {
        if (const char32_t letter = letters.find(x[differ[0]]))
            return Origin{round, Series::Substitution, differ[0] + 1, 0, letter};
        return std::nullopt;
    }
    if (count == 2 && f[differ[0]] == x[differ[1]] && f[differ[1]] == x[differ[0]])
        return Origin{round, Series::Exchange, differ[0] + 1, differ[1] + 1};
    return std::nullopt;
}

bool HasSpace(CharactersView word)
{
    return std::find(word.begin(), word.end(), Space) != word.end();
}

Characters WithoutSpaces(CharactersView word)
{
    Characters compact;
    std::copy_if(word.begin(), word.end(), std::back_inserter(compact), [](std::uint32_t c) { return c != Space; });
    return compact;
}

// The first of the word's round, then of the round without spaces.
std::optional<Origin> FirstInList(CharactersView word, const std::optional<CharactersView> &compact,
                                  CharactersView name, const PackedLetters &letters)
{
    if (const auto origin = FirstInSeries(word, name, Round::Word, letters))
        return origin;
    return compact ? FirstInSeries(*compact, name, Round::NoSpace, letters) : std::nullopt;
}

// The packed form of a code point, as ToCharacters gives it.
std::uint32_t Packed(char32_t c, bool bytes)
{
    if (bytes)
        return std::uint32_t(c);
    std::string utf8;
    AppendUtf8(c, utf8);
    std::uint32_t packed = 0;
    for (char unit : utf8)
        packed = packed << 8 | static_cast<unsigned char>(unit);
    return packed;
}

} // namespace

bool ToCharacters(std::string_view text, bool bytes, Characters &out)
{
    out.clear();
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = bytes ? 1 : Utf8SequenceLength(text.substr(i));
        if (length == 0)
            return false;
        std::uint32_t c = 0;
        for (std::size_t k = 0; k < length; ++k)
            c = c << 8 | static_cast<unsigned char>(text[i + k]);
        out.push_back(c);
        i += length;
    }
    return true;
}

PackedLetters::PackedLetters()
{
    for (char32_t c = U'a'; c <= U'z'; ++c)
        low_[c] = c;
}

PackedLetters::PackedLetters(std::u32string_view letters, bool bytes)
{
    for (char32_t c : letters) {
        const std::uint32_t packed = Packed(c, bytes);
        if (packed < Low)
            low_[packed] = c;
        else
            high_.emplace_back(packed, c);
    }
    std::sort(high_.begin(), high_.end());
}

std::optional<Origin> FirstOrigin(CharactersView word, CharactersView name, const PackedLetters &letters)
{
    if (!HasSpace(word))
        return FirstInList(word, std::nullopt, name, letters);
    const Characters compact = WithoutSpaces(word);
    return FirstInList(word, CharactersView(compact), name, letters);
}

void Matcher::add(const Characters &word)
{
    const auto id = std::uint32_t(words_.size());
    Forms forms{store(word, id), std::nullopt};
    if (HasSpace(word))
        forms.compact = store(WithoutSpaces(word), id);
    words_.push_back(forms);
}

std::optional<Origin> Matcher::firstOrigin(std::uint32_t id, CharactersView name) const
{
    const Forms &forms = words_[id];
    return FirstInList(form(forms.word), forms.compact ? std::optional(form(*forms.compact)) : std::nullopt, name,
                       letters_);
}

// Keeps the form's characters and its keys.
Matcher::Span Matcher::store(CharactersView form, std::uint32_t id)
{
    const Span span{characters_.size(), form.size()};
    characters_.insert(characters_.end(), form.begin(), form.end());
    const Hashes hashes(form, prefix_);
    const std::size_t n = form.size();
    pending_.emplace_back(Key(Kind::Exact, n, hashes.whole()), id);
    pending_.emplace_back(Key(Kind::Multiset, n, hashes.multiset()), id);
    std::uint64_t weight = 1;
    for (std::size_t p = 0; p < n; ++p, weight *= Base) {
        pending_.emplace_back(Key(Kind::Deletion, n - 1, hashes.deletion(p)), id);
        pending_.emplace_back(Key(Kind::Mask, n, hashes.mask(p, weight)), id);
    }
    return span;
}

void Matcher::build()
{
    std::sort(pending_.begin(), pending_.end());
    pending_.erase(std::unique(pending_.begin(), pending_.end()), pending_.end());
    ids_.clear();
    ids_.reserve(pending_.size());
    index_.clear();
    index_.reserve(pending_.size());
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        Range &range = index_[pending_[i].first];
        if (range.begin == range.end)
            range.begin = std::uint32_t(ids_.size());
        ids_.push_back(pending_[i].second);
        range.end = std::uint32_t(ids_.size());
    }
    pending_.clear();
    pending_.shrink_to_fit();
}

void Matcher::lookUp(std::uint64_t key)
{
    const auto found = index_.find(key);
    if (found != index_.end())
        found_.insert(found_.end(), ids_.begin() + found->second.begin, ids_.begin() + found->second.end);
}

const std::vector<std::uint32_t> &Matcher::candidates(CharactersView name)
{
    found_.clear();
    const Hashes hashes(name, prefix_);
    const std::size_t n = name.size();
    // The name itself, and the name as a deletion of a word.
    lookUp(Key(Kind::Exact, n, hashes.whole()));
    lookUp(Key(Kind::Deletion, n, hashes.whole()));
    // The name as an exchange.
    lookUp(Key(Kind::Multiset, n, hashes.multiset()));
    std::uint64_t weight = 1;
    for (std::size_t p = 0; p < n; ++p, weight *= Base) {
        if (!letters_.find(name[p]))
            continue;
        // The name as a letter inserted at p, or put in at p.
        lookUp(Key(Kind::Exact, n - 1, hashes.deletion(p)));
        lookUp(Key(Kind::Mask, n, hashes.mask(p, weight)));
    }
    std::sort(found_.begin(), found_.end());
    found_.erase(std::unique(found_.begin(), found_.end()), found_.end());
    return found_;
}

} // namespace typonaut
