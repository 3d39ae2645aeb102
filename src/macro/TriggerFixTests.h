#pragma once
// Fourteen fixed checks of the trigger rules (abbreviation overlaps and choice, files that arrive
// while their macro runs, macros switched off on one Mac) over made-up macros and paths. They read
// no user data, no clock and no disk, so two runs give the same results.

#include "checks/SelfTest.h"

namespace varnok::TriggerFixTests {

// The self-test lists them as one group under this title.
inline constexpr const char* groupTitle = "動かし方の直し";

SelfTest::Results selfTestResults();

} // namespace varnok::TriggerFixTests
