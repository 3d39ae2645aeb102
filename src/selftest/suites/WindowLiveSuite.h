#pragma once
// The second half of the self-test's "window" area: a test window of a second copy of the program,
// dragged, hovered, snapped and placed through the window feature's own drag watcher and window
// actions as a hand would, with the frames read back through the accessibility seam. Afterwards the
// test window and its count folder are gone, the pointer is back and the watcher as before.

#include "base/Task.h"
#include "window/WindowParts.h"

#include <optional>
#include <string>

namespace varnok::platform {
class AXWindows;
class EventPost;
class OwnWindows;
class Screens;
class TestWindows;
class Workspace;
} // namespace varnok::platform

namespace varnok::SelfTest {

class Runner;

struct WindowLiveSeams {
    platform::TestWindows* testWindows = nullptr;
    platform::AXWindows* ax = nullptr;
    platform::EventPost* post = nullptr;
    platform::Workspace* workspace = nullptr;
    platform::Screens* screens = nullptr;
    platform::OwnWindows* own = nullptr;
    std::optional<WindowParts> parts;
};

// The memory check over 200 moves: an unreadable reading (-1) fails whatever the growth.
struct MoveFootprint {
    bool ok = false;
    std::string title;
    std::string detail;
};
MoveFootprint moveFootprint(double before, double after);

// The presses that reached the test window over one gesture: an unreadable count before or after
// fails the check that needs none or two.
struct ClickDelta {
    int before = -1;
    int after = -1;
    bool readable() const { return before >= 0 && after >= 0; }
    bool is(int n) const { return readable() && after - before == n; }
    // The delta, or "読めない".
    std::string text() const;
};

Task<void> windowRealTests(Runner& runner, WindowLiveSeams seams);
// Over the core's platform and window feature; "対象外" where the desktop offers no test window.
Task<void> windowRealTests(Runner& runner);

} // namespace varnok::SelfTest
