#pragma once
// How the test window writes down what reached it: "↓⌃⌥l#37", "click", "move", "scroll-3".

#include "platform/Events.h"

#include <optional>
#include <string>

namespace varnok::SelfTest {

// None for the events that leave nothing (key ups, modifier changes, mouse ups, the rest).
std::optional<std::string> eventString(const platform::Event& event);

// "scroll" and the vertical delta rounded half away from zero, with its sign when negative.
std::string scrollString(double delta);

} // namespace varnok::SelfTest
