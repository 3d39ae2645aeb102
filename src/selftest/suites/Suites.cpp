#include "selftest/suites/Suites.h"

#include "selftest/Runner.h"
#include "selftest/suites/ClipboardSuite.h"
#include "selftest/suites/MenuSuite.h"
#include "selftest/suites/PresentSuite.h"
#include "selftest/suites/StepRunSuite.h"
#include "selftest/suites/VarSuite.h"
#include "selftest/suites/WindowGeometrySuite.h"

#include <functional>
#include <string_view>
#include <utility>

namespace varnok::SelfTest {

namespace {

// Parameters by value: the frame keeps them whatever becomes of the table's entry.
Task<void> runPlain(Runner& runner, std::function<void(Runner&)> suite) {
    suite(runner);
    co_return;
}

// An area of checks that wait for nothing; the runner traces it under its id.
void addPlain(Runner& runner, std::string_view id, std::function<void(Runner&)> suite) {
    runner.setArea(id, [&runner, suite = std::move(suite)] { return runPlain(runner, suite); });
}

} // namespace

void installSuites(Runner& runner) {
    if (!runner.core) return;
    runner.setArea("steprun", [&runner] { return stepRunTests(runner); });
    runner.setArea("var", [&runner] { return varTests(runner); });
    runner.setArea("menu", [&runner] { return menuTests(runner); });
    addPlain(runner, "clipboard", [](Runner& r) { clipboardTests(r); });
    addPlain(runner, "window", [](Runner& r) { windowGeometryTests(r); });
    runner.setArea("present", [&runner] { return presentTests(runner); });
}

} // namespace varnok::SelfTest
