#pragma once
// The rules the live key cases type against: 35 of them, one or more per trigger and target kind,
// installed in the program's one key tap while the self-test runs.

#include "remap/RemapRule.h"

#include <cstdint>
#include <set>
#include <vector>

namespace varnok::SelfTest {

// Afresh on every call: new rule ids, the same contents.
std::vector<RemapRule> rules();

// The source keys whose rules decide only after a delay (double, simultaneous, long press,
// tap-or-hold), and the second keys of the simultaneous pairs: a case that presses one is judged
// once, after its whole wait.
const std::set<std::int64_t>& delayedCodes();

} // namespace varnok::SelfTest
