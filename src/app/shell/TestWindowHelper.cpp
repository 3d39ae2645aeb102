/*
 * Holds one replaceable function pointer for the test-window child process; run forwards to it, or
 * prints a line and fails with 1.
 */
#include "app/shell/TestWindowHelper.h"

#include <cstdio>

namespace varnok::TestWindowHelper {

namespace {
Runner current = nullptr;
}

void install(Runner runner) { current = runner; }
Runner installed() { return current; }

int run(const std::string& value) {
    if (current) return current(value);
    std::fputs("varnok: this build has no test-window helper\n", stderr);
    return 1;
}

} // namespace varnok::TestWindowHelper
