#pragma once

// How much memory the matcher may take: what the system can still give,
// and vectors grown within it.

#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

namespace typonaut::matcher {

// Memory mapped for one table alone, in huge pages where the system gives
// them: a probe then rarely misses the TLB as well as the cache.
void *MapPages(std::size_t bytes);
void UnmapPages(void *pages, std::size_t bytes);

template <typename T>
struct PagesAllocator {
    using value_type = T;
    PagesAllocator() = default;
    template <typename U>
    PagesAllocator(const PagesAllocator<U> &)
    {
    }
    T *allocate(std::size_t n) { return static_cast<T *>(MapPages(n * sizeof(T))); }
    void deallocate(T *pages, std::size_t n) { UnmapPages(pages, n * sizeof(T)); }
    friend bool operator==(const PagesAllocator &, const PagesAllocator &) { return true; }
};

// The bytes the system can still give, as far as it tells: past them the
// kernel kills rather than refuses.
std::size_t AvailableMemory();

// Room for `more`, grown by doubling, each time within what is affordable.
template <typename T, typename Afford>
void Grow(std::vector<T> &v, std::size_t more, Afford &&afford)
{
    if (more <= v.capacity() - v.size())
        return;
    const std::size_t capacity = std::max({v.capacity() * 2, v.size() + more, std::size_t(16)});
    afford(capacity * sizeof(T));
    v.reserve(capacity);
}

} // namespace typonaut::matcher
