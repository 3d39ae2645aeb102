#pragma once
// The "stepoption" area: a step's off switch and note survive a save and a reload, switched-off
// steps are skipped when a list runs (inside a branch too), and steps of the older form read as
// switched on without a note. In memory only.

namespace varnok::SelfTest {

class Runner;

void stepOptionTests(Runner& runner);

} // namespace varnok::SelfTest
