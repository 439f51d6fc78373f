#pragma once

// The matcher's keys: hashes of a form, of each of its deletions, of its
// characters as a multiset and of pairs of its quarters, made from the
// hashes of its prefixes so that a text's keys cost little more than
// reading it once.

#include "Encodings.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace typonaut::matcher {

// splitmix64's finaliser: spreads every input bit over the whole value.
inline std::uint64_t Mix(std::uint64_t x)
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
inline constexpr std::uint64_t Base = 0x9E3779B97F4A7C15ull;

inline constexpr std::uint64_t Inverse(std::uint64_t b)
{
    std::uint64_t x = b; // Newton's iteration doubles the good bits each time
    for (int i = 0; i < 6; ++i)
        x *= 2 - b * x;
    return x;
}
inline constexpr std::uint64_t BaseInverse = Inverse(Base);
static_assert(Base * BaseInverse == 1);

inline std::uint64_t MixedValue(std::uint32_t c)
{
    return Mix(c + 0x632BE59BD9B4E019ull);
}

// Most characters are bytes: theirs are looked up.
inline const auto ByteValues = [] {
    std::array<std::uint64_t, 256> values{};
    for (std::uint32_t c = 0; c < values.size(); ++c)
        values[c] = MixedValue(c);
    return values;
}();

inline std::uint64_t Value(std::uint32_t c)
{
    return c < ByteValues.size() ? ByteValues[c] : MixedValue(c);
}

// For the high half of a product.
__extension__ typedef unsigned __int128 Wide;

// The key of a string of `length` characters by its hash. The hash is
// already a sum of mixed values; one multiply spreads the length in and
// the high bits, which pick the bucket, down to the fingerprint's.
inline std::uint64_t Key(std::size_t length, std::uint64_t hash)
{
    const std::uint64_t x = (hash ^ (std::uint64_t(length) + 1) * 0xD6E8FEB86659FD93ull) * 0xBF58476D1CE4E5B9ull;
    return x ^ (x >> 32);
}

// The key of a multiset of characters by the sum of their values: apart
// from every string's.
inline std::uint64_t MultisetKey(std::size_t length, std::uint64_t sum)
{
    return Key(length, sum ^ 0x8CB92BA72F3D8DD7ull);
}

// Each character's value and the hashes of the text's prefixes (prefix[i]
// of the first i characters), computed once for all of the text's keys;
// returns the sum of the values.
inline std::uint64_t Hash(CharactersView text, std::vector<std::uint64_t> &values, std::vector<std::uint64_t> &prefix)
{
    values.resize(text.size());
    prefix.resize(text.size() + 1);
    std::uint64_t power = 1, hash = 0, sum = 0;
    prefix[0] = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::uint64_t v = Value(text[i]);
        values[i] = v;
        sum += v;
        hash += v * power;
        prefix[i + 1] = hash;
        power *= Base;
    }
    return sum;
}

// The hash of the text without position p.
inline std::uint64_t Deletion(const std::vector<std::uint64_t> &prefix, std::size_t p)
{
    return prefix[p] + (prefix.back() - prefix[p + 1]) * BaseInverse;
}

// Anagrams are told apart by their quarters: an exchange changes at most
// two of the four, and leaves the other two as they were. Keyed by each
// pair of quarters, few anagrams share a key.
inline constexpr std::size_t Pairs = 6;
inline constexpr std::size_t KeptQuarters[Pairs][2] = {{2, 3}, {1, 3}, {1, 2}, {0, 3}, {0, 2}, {0, 1}};

inline std::uint64_t QuartersKey(std::size_t n, std::uint64_t sum, std::size_t pair, const std::vector<std::uint64_t> &prefix)
{
    // Each position keeps its weight, so two quarters' hashes add up.
    const auto quarter = [&](std::size_t i) { return prefix[(i + 1) * n / 4] - prefix[i * n / 4]; };
    const std::uint64_t kept = quarter(KeptQuarters[pair][0]) + quarter(KeptQuarters[pair][1]);
    return Key(n, Mix(sum ^ 0xA0761D6478BD642Full * (pair + 1)) ^ kept);
}

// Past this many words with a name's characters, looking up each exchange
// of the name costs less than checking each word.
inline std::size_t Exchanges(std::size_t length)
{
    return length * (length - 1) / 2;
}

inline std::uint64_t High(std::uint64_t a, std::uint64_t b)
{
    return std::uint64_t(Wide(a) * b >> 64);
}

// The two bits that a key sets in its word of the filter.
inline std::uint64_t FilterBits(std::uint64_t key)
{
    return std::uint64_t(1) << (key & 63) | std::uint64_t(1) << (key >> 6 & 63) | std::uint64_t(1) << (key >> 12 & 63);
}

} // namespace typonaut::matcher
