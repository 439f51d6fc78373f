#include "ParallelMatch.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace typonaut::cli {

LinesEnd ReadLineBlocks(int fd, LineBlocks &parallel, StdoutBuffer &out)
{
    constexpr std::size_t Piece = 1 << 15, Batch = 1 << 15;
    std::string block;
    std::size_t lineEnd = 0; // bytes of whole lines in the block
    const auto send = [&] {
        if (lineEnd == 0)
            return;
        std::string rest = block.substr(lineEnd);
        block.resize(lineEnd);
        parallel.add(std::move(block));
        block = std::move(rest);
        lineEnd = 0;
    };
    // The number of the line being read, which follows those before it,
    // counted by the workers.
    const auto tooLong = [&] {
        block.resize(lineEnd);
        send();
        parallel.finishBlocks();
        return parallel.linesWritten() + 1;
    };
    LinesEnd end;
    bool atStart = true; // and the block may still be a byte order mark
    for (bool going = true; going && out.ok();) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 0) == 0) {
            // The workers go on while the input is looked at again: a feed
            // that only paused is read on at once.
            send();
            while (parallel.writeReady() && out.ok()) {
                out.flush();
                if (::poll(&ready, 1, 1) != 0)
                    break;
            }
            out.flush();
        }
        std::size_t before = block.size();
        block.resize(before + Piece);
        const ssize_t n = ::read(fd, block.data() + before, Piece);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Non-blocking input, which another program made so, is waited for.
            block.resize(before);
            if (errno != EINTR)
                ::poll(&ready, 1, -1);
            continue;
        }
        if (n <= 0) {
            end.error = n < 0 ? errno : 0;
            block.resize(before);
            // A last line without its line break, or one a failed read cut.
            if (block.size() > lineEnd)
                block += '\n';
            going = false;
        } else {
            block.resize(before + std::size_t(n));
        }
        if (atStart) {
            const std::size_t have = std::min(block.size(), ByteOrderMark.size());
            if (std::string_view(block).substr(0, have) != ByteOrderMark.substr(0, have)) {
                atStart = false;
            } else if (have == ByteOrderMark.size()) {
                block.erase(0, have);
                before = 0;
                atStart = false;
            } else if (going) {
                continue;
            } else {
                atStart = false;
            }
        }
        // Only a line that began before this piece can be too long.
        const char *piece = block.data() + before;
        const std::size_t size = block.size() - before;
        if (const void *first = std::memchr(piece, '\n', size)) {
            const std::size_t at = std::size_t(static_cast<const char *>(first) - block.data());
            std::size_t length = at - lineEnd;
            if (length > 0 && block[at - 1] == '\r')
                --length;
            if (length > MaxLine) {
                end.tooLong = tooLong();
                return end;
            }
            lineEnd = std::size_t(static_cast<const char *>(memrchr(piece, '\n', size)) - block.data()) + 1;
        } else if (block.size() - lineEnd > MaxLine + 1) {
            end.tooLong = tooLong();
            return end;
        }
        if (lineEnd >= Batch || !going)
            send();
    }
    send();
    return end;
}

} // namespace typonaut::cli
