#pragma once
// The part of an iteration that instruction counts measure: callgrind collects inside it only when
// run with --toggle-collect='*countedPart*' (and leaves out the virtual clock's background jobs with
// --toggle-collect='*runBackgroundJob*'), so a benchmark's set-up stays out of the count. The number
// of calls goes to stderr at exit, for the count per call.

#include <cstdint>
#include <cstdio>
#include <utility>

namespace varnok::bench {

struct CountedCalls {
    std::uint64_t n = 0;
    ~CountedCalls() {
        if (n) std::fprintf(stderr, "countedPart calls: %llu\n", static_cast<unsigned long long>(n));
    }
};
inline CountedCalls countedCalls;

template <class F>
[[gnu::noinline]] void countedPart(F&& f) {
    ++countedCalls.n;
    std::forward<F>(f)();
    asm volatile("" ::: "memory");
}

} // namespace varnok::bench
