#pragma once

#include "base/Files.h"
#include "selftest/Runner.h"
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

    // Links that let every step pass; a test empties or replaces the ones it is about.
    static SelfTest::RunnerLinks passingLinks() {
        SelfTest::RunnerLinks l;
        l.trusted = [] { return true; };
        l.otherInstances = [] { return std::vector<std::int32_t>{}; };
        l.configureTap = [] { return true; };
        l.stopTap = [] {};
        l.buildAll = [] {};
        l.macroRun = [] {};
        return l;
    }

    SelfTest::Runner& make(SelfTest::RunnerLinks links = passingLinks()) {
        env.set("VARNOK_SELFTEST", reportFile.string());
        links.quit = [this](int s) { status = s; };
        runner = std::make_unique<SelfTest::Runner>(sim.clock, env, memory, state, std::move(links));
        return *runner;
    }

    void runToEnd() {
        runner->start();
        for (int i = 0; i < 100000 && !status; ++i) sim.clock.advance(0.05);
        ASSERT_TRUE(status) << "the run did not end";
    }

    std::vector<std::string> reportLines() {
        std::vector<std::string> out;
        std::string text = readFile(reportFile);
        std::size_t at = 0;
        while (true) {
            const std::size_t end = text.find('\n', at);
            out.push_back(text.substr(at, end - at));
            if (end == std::string::npos) break;
            at = end + 1;
        }
        return out;
    }

    std::vector<std::string> linesStartingWith(const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& l : reportLines())
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
};

} // namespace varnok::testing
