#pragma once

// Lines read from a file descriptor, each at most MaxLine bytes, in
// constant memory whatever the input holds.

#include "Plan.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace typonaut::cli {

// The longest line read as a word or a name, without its line break: 8
// times the longest argument Linux passes (128 KiB). A word of 1 MiB has a
// list of 5 * 10^11 entries, and as a protected word takes some 240 MB and
// seconds to index (16 MiB: 3.8 GB, a minute); the limit stops an input
// without line breaks (a device, a binary file) long before it fills the
// machine's memory.
constexpr std::size_t MaxLine = std::size_t(1) << 20;

// A byte order mark at the start of an input is not part of its first
// line: editors on Windows write one, and a first word or name that held
// it would never match.
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// Hands the bytes read from `fd` to `take` in pieces, each a line without
// its line break or a part of one, a byte order mark at the start left out: `ends` marks a line's last piece, also
// at the end of the input. `take` returns false to stop. Returns 0, or
// the error that stopped the reading (after the line that it cut short).
// Not getline: it grows a line without bound, and takes a line that does
// not fit in memory for the end of the input. `idle` is called before a
// read that would wait (a pipe or terminal with nothing in it yet).
// Input that another program made non-blocking is waited for all the same.
template <typename Take, typename Idle>
int ReadPieces(int fd, Take &&take, Idle &&idle)
{
    char block[1 << 16];
    // Bytes at the start that may be a byte order mark, held back until
    // the rest of it comes or does not.
    std::size_t marked = 0;
    bool atStart = true;
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 0) == 0)
            idle();
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            ::poll(&ready, 1, -1);
            continue;
        }
        if (n <= 0) {
            const int error = n < 0 ? errno : 0;
            if (marked > 0 && !take(ByteOrderMark.substr(0, marked), false))
                return error;
            take(std::string_view(), true);
            return error;
        }
        std::string_view rest(block, std::size_t(n));
        if (atStart) {
            const std::size_t more = std::min(rest.size(), ByteOrderMark.size() - marked);
            if (rest.substr(0, more) == ByteOrderMark.substr(marked, more)) {
                marked += more;
                rest.remove_prefix(more);
                if (marked < ByteOrderMark.size())
                    continue;
                marked = 0;
                atStart = false;
            } else {
                atStart = false;
                if (marked > 0 && !take(ByteOrderMark.substr(0, std::exchange(marked, 0)), false))
                    return 0;
            }
        }
        for (std::size_t at; (at = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(at + 1)) {
            if (!take(rest.substr(0, at), true))
                return 0;
        }
        if (!rest.empty() && !take(rest, false))
            return 0;
    }
}

// Why the reading of lines stopped before the end of the input, if it did.
struct LinesEnd {
    int error = 0;           // a read error
    std::size_t tooLong = 0; // or the number of a line longer than MaxLine
};

// Hands each line of `fd` to `take`, without its line break and a CR
// before it, skipping blank lines. `take` returns false to stop; `idle`
// as for ReadPieces.
template <typename Take, typename Idle>
LinesEnd ForEachLine(int fd, Take &&take, Idle &&idle)
{
    std::string held; // a line that spans blocks
    std::size_t number = 1;
    LinesEnd end;
    end.error = ReadPieces(fd, [&](std::string_view piece, bool ends) {
        // One byte over may still be the CR before the line break.
        if (held.size() + piece.size() > MaxLine + 1) {
            end.tooLong = number;
            return false;
        }
        if (!ends) {
            held.append(piece);
            return true;
        }
        std::string_view line = piece;
        if (!held.empty())
            line = held.append(piece);
        line = typonaut::WithoutLineEnd(line);
        if (line.size() > MaxLine) {
            end.tooLong = number;
            return false;
        }
        const bool going = line.empty() || take(line, number);
        held.clear();
        ++number;
        return going;
    }, idle);
    return end;
}

template <typename Take>
LinesEnd ForEachLine(int fd, Take &&take)
{
    return ForEachLine(fd, take, [] {});
}

} // namespace typonaut::cli
