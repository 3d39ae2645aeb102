#pragma once
// The self-test's "var" area: placeholders and text edits called directly; a small chain of real
// steps through the engine's runner (a value stored, trimmed, handed through the real shell and used
// by a called macro), a refused self-call and a shell that ends with status 3; the new steps' file
// form and validity.

#include "base/Task.h"

namespace varnok {
class MacroCenter;
}

namespace varnok::SelfTest {

class Runner;

// The center's macro list gets the called macro for the runs and its own list back on every path.
Task<void> varTests(Runner& runner, MacroCenter& center, TimePoint now);
// Over the core's macro engine; without one its three checks fail.
Task<void> varTests(Runner& runner);

} // namespace varnok::SelfTest
