/*
 * Builds a runner whose time, environment and memory figures are simulated, and drives it until it
 * hands over an exit status. A test sets its variables, calls make, may give areas a body, then
 * calls runToEnd and reads the report file. The status outlives a run, so a test that runs twice
 * must reset it in between.
 */
#pragma once

#include "selftest/Runner.h"
#include "selftest/RunnerReport.h"
#include "support/SimulatedDesktop.h"

#include <gtest/gtest.h>

#include <memory>

namespace varnok::testing {

// A runner on the simulated desktop and the virtual clock, its report in the test's folder.
class RunnerFixture : public ::testing::Test {
protected:
    SimulatedDesktop sim;
    SelfTestState state;
    std::optional<int> status;
    std::unique_ptr<SelfTest::Runner> runner;
    platform::VirtualEnvironment& env = sim.services.env;
    platform::VirtualProcessMemory& memory = sim.simulated.memory;
    std::filesystem::path reportFile = sim.root / "report.txt";

    static SelfTest::RunnerLinks passingLinks() { return passingRunnerLinks(); }

    SelfTest::Runner& make(SelfTest::RunnerLinks links = passingLinks()) {
        // Set on every call, so a test that wants another report path must set it after make.
        env.set("VARNOK_SELFTEST", reportFile.string());
        links.quit = [this](int s) { status = s; };
        runner = std::make_unique<SelfTest::Runner>(sim.clock, env, memory, state, std::move(links));
        return *runner;
    }

    void runToEnd() {
        runner->start();
        // The bound is 100000 steps of 0.05, or 5000 virtual seconds. A status left from an
        // earlier run would end the loop before the clock moves.
        for (int i = 0; i < 100000 && !status; ++i) sim.clock.advance(0.05);
        ASSERT_TRUE(status) << "the run did not end";
    }

    std::vector<std::string> reportLines() { return reportFileLines(reportFile); }
    std::vector<std::string> linesStartingWith(const std::string& prefix) {
        return reportLinesStartingWith(reportFile, prefix);
    }
};

} // namespace varnok::testing
