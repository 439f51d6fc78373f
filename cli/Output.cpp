#include "Output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace typonaut::cli {

namespace {

// Output that another program made non-blocking is waited for as a full
// pipe is.
void WaitForRoom()
{
    pollfd ready{STDOUT_FILENO, POLLOUT, 0};
    ::poll(&ready, 1, -1);
}

} // namespace

void StdoutBuffer::writeAll(std::string_view text)
{
    while (!text.empty() && ok()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
        if (n >= 0)
            text.remove_prefix(std::size_t(n));
        else if (errno == EPIPE)
            closed_ = true;
        else if (errno == EAGAIN || errno == EWOULDBLOCK)
            WaitForRoom();
        else if (errno != EINTR)
            error_ = errno;
    }
}

// Into a pipe, pieces of half its capacity: its reader drains one while
// the next is made, and the buffer's used part stays in the cache. 100,000
// short words' lists took 1.4 times as long as cat of them in writes of 64
// KiB, the default capacity, 0.9 times in writes of 32 KiB. Anywhere else
// the whole buffer.
std::size_t StdoutBuffer::FlushAt()
{
    struct stat status {};
    if (::fstat(STDOUT_FILENO, &status) != 0 || !S_ISFIFO(status.st_mode))
        return Size;
    const int capacity = ::fcntl(STDOUT_FILENO, F_GETPIPE_SZ);
    return capacity > 0 ? std::min(Size, std::size_t(capacity) / 2) : std::size_t(1) << 15;
}

} // namespace typonaut::cli
