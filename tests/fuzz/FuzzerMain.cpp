// The support half of a libFuzzer build: a broken property aborts, so the fuzzer keeps the input.

#include "FuzzTarget.h"

#include <cstdio>
#include <cstdlib>

namespace varnok::fuzz {

std::vector<Target>& targets() {
    static std::vector<Target> all;
    return all;
}

void fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "fuzz property failed: %s (%s:%d)\n", what, file, line);
    std::abort();
}

} // namespace varnok::fuzz
