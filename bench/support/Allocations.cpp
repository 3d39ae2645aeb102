/*
 * Counts allocations by replacing malloc, calloc, realloc and operator new: each adds one to a
 * relaxed atomic counter and passes the request on. operator new gets its memory from the counting
 * malloc, so one new raises both counters and their totals overlap. Frees are not counted, so
 * callers take a difference between two readings.
 */
#include "support/Allocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Constant-initialised, so allocations made by static constructors in other files are counted too.
std::atomic<long> news{0};
std::atomic<long> mallocCalls{0};
}

// glibc's own allocator under the counting names.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* malloc(std::size_t size) {
    mallocCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void* calloc(std::size_t n, std::size_t size) {
    mallocCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t size) {
    mallocCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
}

void* operator new(std::size_t size) {
    news.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would be taken for exhausted memory and throw, so an empty
    // request asks for 1 byte.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// The replaced new above allocates with malloc, so free is the matching release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

long varnok::bench::allocations() { return news.load(std::memory_order_relaxed); }
long varnok::bench::mallocs() { return mallocCalls.load(std::memory_order_relaxed); }
