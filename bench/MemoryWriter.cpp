// cli_bench's floor: a file's bytes written to standard output from
// memory, as a program that made them would, in the 32 KiB writes that
// typonaut-cli makes into a pipe. The file is mapped, not read: cat's copy
// from the page cache into its buffer is a cost the program does not have.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0)
        return 1;
    const auto size = std::size_t(status.st_size);
    if (size == 0)
        return 0;
    // Populated at once: a fault a page would be a cost of its own.
    void *mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (mapped == MAP_FAILED)
        return 1;
    const char *at = static_cast<const char *>(mapped);
    constexpr std::size_t Chunk = std::size_t(32) << 10;
    for (std::size_t done = 0; done < size;) {
        const ssize_t wrote = ::write(STDOUT_FILENO, at + done, std::min(Chunk, size - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return 1;
        done += std::size_t(wrote);
    }
    return 0;
}
