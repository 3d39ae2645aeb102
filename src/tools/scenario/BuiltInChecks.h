#pragma once
// varnok-sim --builtin-checks: the macro history's, the library's and the trigger fixes' check
// lists, each under its heading, one "OK " or "NG " line a result.

#include <ostream>
#include <string_view>

namespace varnok::scenario {

// 0 when every result passed, else 1. machine: this Mac's name, for the library's per-Mac check.
int printBuiltInChecks(std::ostream& out, std::string_view machine);

} // namespace varnok::scenario
