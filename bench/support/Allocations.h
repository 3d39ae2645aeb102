#pragma once
// What the process has allocated so far. A benchmark built with COUNT_ALLOCATIONS (varnok_bench)
// replaces operator new and malloc with ones that count, so that it can report what an event
// costs: allocations() are the program's own (operator new), mallocs() every malloc, calloc and
// realloc, a library's among them.

namespace varnok::bench {

long allocations();
long mallocs();

} // namespace varnok::bench
