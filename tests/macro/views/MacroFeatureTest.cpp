// The macro feature's engine over the production core and the model.

#include "app/AppModel.h"
#include "macro/MacrosFile.h"
#include "macro/views/MacroEditor.h"
#include "macro/views/MacroFeature.h"
#include "macro/views/MacroPane.h"
#include "macro/views/MacroRunHistory.h"
#include "support/ModelOverDesktop.h"
#include "support/OffscreenApplication.h"

#include <QApplication>

#include <memory>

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

// Every run the log takes shows in the editor's recent runs, whatever started it, and nothing
// reaches a model that is gone.
TEST(MacroFeatureTest, RecentRunsFollowEveryRunTheLogTakes) {
    ensureApplication();
    ModelOverDesktop d("macro-feature", {macroFeature()});
    const Macro macro = Macro::make("wait", {MacroStep::make(MacroStep::Kind::wait)});
    saveMacros(*d.store, {macro}, d.store->folder(SyncMode::local) / "macros.json");
    AppModel& m = d.make();
    m.load();
    m.macroSelection.set(macro.id);
    std::unique_ptr<QWidget> page;
    for (const FeaturePane& p : d.core->panes())
        if (p.feature == Feature::macro) page.reset(p.make(m));
    auto* pane = dynamic_cast<MacroPane*>(page.get());
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->editor(), nullptr);
    EXPECT_TRUE(pane->editor()->runHistory()->rowTexts().empty());
    m.handle("varnok-app://run?name=wait");
    d.clock.advance(2);
    const auto rows = pane->editor()->runHistory()->rowTexts();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(rows[0].find("URL"), std::string::npos) << rows[0];

    // A run whose write ends after the page and the model are gone reaches neither.
    m.handle("varnok-app://run?name=wait");
    page.reset();
    d.make();
    d.clock.advance(2);
    QApplication::processEvents();
}

} // namespace
} // namespace varnok::testing
