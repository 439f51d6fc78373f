#pragma once

// What a name gives under --match, as the format writes it.

#include "Matching.h"
#include "Plan.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace typonaut::cli {

// What a name gives under --match: the name, or its records, each line
// with its line end.
class MatchWriter
{
public:
    MatchWriter(const typonaut::Plan &plan, const typonaut::Matching &matching) : plan_(plan), matching_(matching) {}

    // Appends to `text` what `name` gives, by its `matches` among those
    // `found` holds; returns the names or records that it counts for.
    std::size_t append(std::string &text, std::string_view name, const typonaut::NameMatches &found,
                       std::span<const typonaut::NameMatches::Match> matches);

private:
    const typonaut::Plan &plan_;
    const typonaut::Matching &matching_;
    std::string letter_, letter2_;
};

} // namespace typonaut::cli
