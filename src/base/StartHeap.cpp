#include "base/StartHeap.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace varnok::StartHeap {

namespace {
bool begun = false;
} // namespace

void begin() {
#if defined(__GLIBC__)
    // The most glibc takes for the first: more than a cache, its text and its decoding together.
    constexpr int kHeld = 32 << 20;
    begun = mallopt(M_MMAP_THRESHOLD, kHeld) == 1 && mallopt(M_TRIM_THRESHOLD, 2 * kHeld) == 1;
#endif
}

void settle() {
#if defined(__GLIBC__)
    if (!begun) return;
    begun = false;
    // glibc's own starting values.
    constexpr int kDefault = 128 * 1024;
    mallopt(M_MMAP_THRESHOLD, kDefault);
    mallopt(M_TRIM_THRESHOLD, kDefault);
    malloc_trim(0);
#endif
}

} // namespace varnok::StartHeap
