#include "selftest/suites/Suites.h"

#include "selftest/Runner.h"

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
    (void)addPlain;
}

} // namespace varnok::SelfTest
