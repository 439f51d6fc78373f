#pragma once

// A small text file that a run reads whole before it starts (a word list,
// a table): read as the lines of names are, a line of more than 1 MiB
// ending the reading, so that a file with no line breaks (/dev/zero) is
// refused rather than filling memory.

#include <cstddef>
#include <string>

namespace typonaut {

inline constexpr std::size_t LongestFileLine = std::size_t(1) << 20;

// The file's text, without a UTF-8 byte order mark at its start. Throws
// std::runtime_error naming the file (and the line, when too long).
std::string ReadTextFile(const std::string &path);

} // namespace typonaut
