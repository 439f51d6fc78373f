#pragma once

// A hash of short text for the comparison's tables, eight bytes a step:
// names and keys are short, and std::hash spends more on its setup than
// on them.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace typonaut {

std::uint64_t HashOf(std::string_view text);

// Strings looked up by views, with no copy made for the look-up.
struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::size_t(HashOf(text)); }
};

} // namespace typonaut
