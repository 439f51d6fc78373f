#pragma once

// The Public Suffix List, compiled when the program is built
// (CompileSuffixes.cpp): nothing is read or parsed when a run starts.

#include <cstddef>
#include <cstdint>

namespace typonaut::suffixdata {

// Kinds of a rule, which one text can have several of: "*.ck" makes
// "ck" a wildcard and a plain rule, "!www.ck" an exception.
inline constexpr std::uint8_t Plain = 1, Exception = 2, Wildcard = 4;

struct Rule {
    std::uint32_t offset; // into Text, which ends each rule with a U+0000
    std::uint16_t length;
    std::uint8_t labels, kinds;
};

// Rules ordered as libpsl orders its list: the most labels first, then
// the shortest, then by their bytes; a rule and its ACE form are two.
extern const Rule Rules[];
extern const std::size_t RuleCount;
extern const char Text[];

// A bit for each hash (HashOf) of each end of a rule (its last labels),
// in every mixture of its labels as they are and as ACE, modulo
// EndBitCount; the most labels and bytes of such an end.
inline constexpr std::size_t EndBitCount = std::size_t(1) << 20;
extern const std::uint64_t EndBits[EndBitCount / 64];
extern const std::size_t MostEndLabels, LongestEnd;

} // namespace typonaut::suffixdata
