#pragma once
// The suites of the self-test's areas, each a function over the runner that reaches the program's
// core through runner.core, and the one call that puts them into the runner's area table.

namespace varnok::SelfTest {

class Runner;

// Every area whose suite is built joins the runner's table; needs runner.core.
void installSuites(Runner& runner);

} // namespace varnok::SelfTest
