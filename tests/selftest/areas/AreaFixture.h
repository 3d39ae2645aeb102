#pragma once

#include "macro/views/MacroFeature.h"
#include "platform/FileSystem.h"
#include "platform/posix/PosixProcesses.h"
#include "selftest/Runner.h"
#include "support/ModelOverDesktop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace varnok::testing {

// A runner over the production core on the simulated desktop and the virtual clock, with the macro
// feature; an area's suite runs in a scope of its own until it ends.
class AreaFixture : public ::testing::Test {
protected:
    explicit AreaFixture(std::vector<FeatureMaker> features = {macroFeature()})
        : sim("selftest-areas", std::move(features)) {
        runner = std::make_unique<SelfTest::Runner>(sim.clock, sim.services.env, sim.simulated.memory, state);
        runner->core = sim.core.get();
        // The shell steps run in the home folder.
        std::filesystem::create_directories(sim.platform.files->homeFolder());
    }
    ~AreaFixture() override { scope.cancelAll(); }

    // A child's end arrives from its watcher thread; virtual time moves on while none is due.
    void finish(Task<void> task, double limit = 120) {
        bool done = false;
        scope.start(std::move(task), [&done](std::exception_ptr) { done = true; });
        platform::PosixProcesses& processes = sim.simulated.processes;
        for (double t = 0; t < limit && !done;) {
            if (processes.count() && processes.waitForEnds(0.02)) continue;
            sim.clock.advance(0.05);
            t += 0.05;
        }
        ASSERT_TRUE(done) << "the suite did not end";
    }

    std::vector<std::string> okLines() const {
        std::vector<std::string> out;
        for (const std::string& l : runner->lines)
            if (l.rfind("OK ", 0) == 0) out.push_back(l);
        return out;
    }

    ModelOverDesktop sim;
    SelfTestState state;
    std::unique_ptr<SelfTest::Runner> runner;
    TaskScope scope;
};

} // namespace varnok::testing
