#pragma once
// The self-test's "menu" area: the running Finder's menus read through the accessibility seam, a
// path of two titles from what was read followed to its item, and a made-up title refused. Nothing
// is pressed.

#include "base/Task.h"

namespace varnok::platform {
class AXWindows;
class Workspace;
} // namespace varnok::platform

namespace varnok::SelfTest {

class Runner;

Task<void> menuTests(Runner& runner, platform::Workspace& workspace, platform::AXWindows& ax);
// Over the core's platform.
Task<void> menuTests(Runner& runner);

} // namespace varnok::SelfTest
