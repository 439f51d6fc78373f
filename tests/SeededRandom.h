#pragma once

// Random numbers for a test, from a new seed each run that every failure
// names, so that TYPONAUT_SEED=<seed> replays it.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

inline std::uint64_t Seed()
{
    if (const char *given = std::getenv("TYPONAUT_SEED"))
        return std::strtoull(given, nullptr, 10);
    return std::random_device{}() ^ (std::uint64_t(std::random_device{}()) << 32);
}

struct SeededRandom {
    const std::uint64_t seed = Seed();
    const ::testing::ScopedTrace trace{__FILE__, __LINE__, "TYPONAUT_SEED=" + std::to_string(seed)};
    std::mt19937_64 engine{seed};
};

// Text of `shortest` to `longest` characters of `pool`, one a position.
template <typename Text, typename Pool>
Text RandomText(std::mt19937_64 &random, const Pool &pool, std::size_t shortest, std::size_t longest)
{
    Text text;
    for (std::size_t n = shortest + random() % (longest - shortest + 1); n > 0; --n)
        text += pool[random() % pool.size()];
    return text;
}
