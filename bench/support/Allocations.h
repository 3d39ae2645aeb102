#pragma once
// How many times operator new has run in this process. A benchmark built with COUNT_ALLOCATIONS
// (varnok_bench) replaces operator new with one that counts, so that it can report how many
// allocations an event costs.

namespace varnok::bench {

long allocations();

} // namespace varnok::bench
