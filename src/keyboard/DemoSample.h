#pragma once
// A fixed, neutral set of launcher entries and rules for screenshots, so that the user's own never
// show. Every read builds fresh values with new ids.

#include "remap/RemapRule.h"
#include "settings/LaunchEntry.h"

#include <cstdint>
#include <vector>

namespace varnok {

namespace platform { class Environment; }

namespace DemoSample {

inline constexpr std::uint64_t hyperFlags = SideMod::lctrl | SideMod::lopt | SideMod::lshift | SideMod::lcmd;

// Only in the snapshot mode ("VARNOK_SNAPSHOT" set) with "VARNOK_SAMPLE" exactly "demo".
bool active(const platform::Environment& env);
std::vector<LaunchEntry> entries();
std::vector<RemapRule> rules();

} // namespace DemoSample

} // namespace varnok
