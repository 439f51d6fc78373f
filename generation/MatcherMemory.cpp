/*
 * Reads from Linux how much memory is left, the least of the system's figure and a control group's
 * remainder, and maps private pages for tables.
 */
#include "MatcherMemory.h"

#include <fstream>
#include <new>
#include <string>
#include <sys/mman.h>

namespace typonaut {

std::size_t matcher::AvailableMemory()
{
    std::size_t available = ~std::size_t(0);
    std::ifstream meminfo("/proc/meminfo");
    for (std::string field; meminfo >> field;) {
        std::size_t kilobytes = 0;
        if (field == "MemAvailable:" && meminfo >> kilobytes) {
            available = kilobytes * 1024;
            break;
        }
        meminfo.ignore(~std::size_t(0) >> 1, '\n');
    }
    // A control group's limit comes first, version 2 or 1.
    const auto limited = [&](const char *limit, const char *usage) {
        std::size_t most = 0, used = 0;
        // An unlimited version 2 group reads "max", which fails as a number and changes nothing;
        // usage at or past the limit gives 0 rather than wrapping.
        if (std::ifstream(limit) >> most && std::ifstream(usage) >> used)
            available = std::min(available, most > used ? most - used : 0);
    };
    limited("/sys/fs/cgroup/memory.max", "/sys/fs/cgroup/memory.current");
    limited("/sys/fs/cgroup/memory/memory.limit_in_bytes", "/sys/fs/cgroup/memory/memory.usage_in_bytes");
    return available;
}

void *matcher::MapPages(std::size_t bytes)
{
    void *pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED)
        throw std::bad_alloc();
    // Only a hint: the result is ignored because the mapping works with ordinary pages too.
    madvise(pages, bytes, MADV_HUGEPAGE);
    return pages;
}

void matcher::UnmapPages(void *pages, std::size_t bytes)
{
    munmap(pages, bytes);
}

} // namespace typonaut
