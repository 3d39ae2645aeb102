#pragma once
// The characters a key types on the simulated US keyboard, as an application's key window reports
// them with shift applied and every other modifier ignored.

#include <cstdint>
#include <string>

namespace varnok::platform::KeyCharacters {

// UTF-8; empty for keys that type nothing (modifiers, unknown codes).
std::string forKey(std::int64_t keyCode, bool shift);
// Keys the system marks with the numeric-pad flag (keypad and arrows) and with fn (arrows, F-keys,
// navigation keys).
bool isKeypadOrArrow(std::int64_t keyCode);
bool carriesFn(std::int64_t keyCode);

} // namespace varnok::platform::KeyCharacters
