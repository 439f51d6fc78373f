/*
 * Hashes a text eight bytes a step, then mixes in the last zero to seven bytes.
 */
#include "Hash.h"

#include <cstring>

namespace typonaut {

std::uint64_t HashOf(std::string_view text)
{
    const auto mix = [](std::uint64_t x) {
        x ^= x >> 32;
        x *= 0xD6E8FEB86659FD93ull;
        x ^= x >> 32;
        return x;
    };
    // The size is part of the seed because the tail is padded with zeros: "a" and "a" plus a NUL
    // would otherwise hash alike.
    std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ text.size();
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, 8);
        hash = mix(hash ^ word) * 0x9E3779B97F4A7C15ull;
    }
    std::uint64_t rest = 0;
    std::memcpy(&rest, text.data() + at, text.size() - at);
    return mix(hash ^ rest ^ 0xFF51AFD7ED558CCDull);
}

} // namespace typonaut
