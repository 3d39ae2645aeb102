#pragma once
// The production core with the macro feature over the simulated desktop, a runner that holds it,
// and the report lines a suite recorded.

#include "macro/views/MacroFeature.h"
#include "selftest/Runner.h"
#include "selftest/RunnerReport.h"
#include "support/ModelOverDesktop.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varnok::testing {

class SuiteFixture : public ::testing::Test {
protected:
    SuiteFixture() : d("varnok-suites", {macroFeature()}) {
        d.make();
        d.services.env.set("VARNOK_SELFTEST", (d.root / "report.txt").string());
        runner = std::make_unique<SelfTest::Runner>(d.clock, d.services.env, d.simulated.memory, state);
        runner->core = d.core.get();
    }

    using Line = RecordedLine;
    // The results recorded so far, in order.
    std::vector<Line> results() const { return recordedLines(*runner); }
    static std::vector<Line> results(const SelfTest::Runner& from) { return recordedLines(from); }
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (const Line& l : results()) out.push_back(l.title);
        return out;
    }
    // Every result passed; the failures named otherwise.
    ::testing::AssertionResult allPassed() const {
        std::string failed;
        for (const Line& l : results())
            if (!l.ok) failed += "\nNG " + l.title + "\n    " + l.detail;
        if (failed.empty()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << failed;
    }
    std::optional<Line> find(std::string_view titleStart) const { return find(*runner, titleStart); }
    static std::optional<Line> find(const SelfTest::Runner& from, std::string_view titleStart) {
        for (const Line& l : results(from))
            if (l.title.starts_with(titleStart)) return l;
        return std::nullopt;
    }

    ModelOverDesktop d;
    SelfTestState state;
    std::unique_ptr<SelfTest::Runner> runner;
};

} // namespace varnok::testing
