#pragma once
// The first half of the self-test's "window" area: the window feature's frame arithmetic, its
// placement tables, the window keys among the rules, the settings' validation and older forms,
// snapping, and the saved forms of a placement key and of the settings export, on fixed rectangles.
// Touches no window and no setting.

namespace varnok::SelfTest {

class Runner;

void windowGeometryTests(Runner& runner);

} // namespace varnok::SelfTest
