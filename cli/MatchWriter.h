#pragma once

// What a name gives under --match, as the format writes it.

#include "NameMatcher.h"
#include "Options.h"

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace typonaut::cli {

// What a name gives under --match: the name, or its records, each line
// with its line end.
class MatchWriter
{
public:
    MatchWriter(const Options &options, const std::deque<std::string> &words) : options_(options), words_(words) {}

    // Appends to `text` what `name` gives; returns the names or records
    // that it counts for.
    std::size_t append(std::string &text, std::string_view name, const std::vector<typonaut::NameMatch> &matches);

private:
    const Options &options_;
    const std::deque<std::string> &words_;
    std::string entry_, letter_;
};

} // namespace typonaut::cli
