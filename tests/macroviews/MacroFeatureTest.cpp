// The macro feature's engine over the production core and the model.

#include "app/AppModel.h"
#include "macro/MacrosFile.h"
#include "macro/views/MacroFeature.h"
#include "support/ModelOverDesktop.h"

#include <gtest/gtest.h>

namespace varnok::testing {
namespace {

// The real engine marks each step while it runs and clears the mark when the run ends.
TEST(MacroFeatureTest, TheEngineMarksTheRunningStep) {
    ModelOverDesktop d("macro-feature", {macroFeature()});
    MacroStep wait = MacroStep::make(MacroStep::Kind::wait);
    wait.seconds = 1;
    const Macro macro = Macro::make("wait", {wait});
    saveMacros(*d.store, {macro}, d.store->folder(SyncMode::local) / "macros.json");
    AppModel& m = d.make();
    m.load();
    m.handle("varnok-app://run?name=wait");
    d.clock.advance(0.5);
    EXPECT_EQ(m.runningStep.get(), wait.id);
    d.clock.advance(1);
    EXPECT_EQ(m.runningStep.get(), std::nullopt);
}

} // namespace
} // namespace varnok::testing
