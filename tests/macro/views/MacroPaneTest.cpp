// The macro page as the links reach it: "ask" hands its request to the Claude Code side of the
// add popover, "show" selects the macro it names.

#include "app/AppModel.h"
#include "claude/ClaudeHelper.h"
#include "macro/views/AddMacroPopover.h"
#include "macro/views/MacroFeature.h"
#include "macro/views/MacroPane.h"
#include "support/ModelOverDesktop.h"
#include "support/OffscreenApplication.h"

#include <QApplication>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace varnok::testing {
namespace {

TEST(MacroPaneTest, ShowAndAskLinksLeaveTheirTextOnThePage) {
    ensureApplication();
    ModelOverDesktop d("macro-pane", {macroFeature()});
    AppModel& m = d.make();
    m.load();
    Macro monthly = Macro::make("月次");
    m.macros.set({Macro::make("朝"), monthly});
    MacroPaneStandIns standIns;
    MacroPane pane(PaneServices{m, *d.prefs, d.platform}, standIns.links());
    pane.show();
    QApplication::processEvents();
    EXPECT_FALSE(pane.popover());

    m.feature.set(Feature::launcher);
    m.handle("varnok-app://ask?text=%E9%96%8B%E3%81%8F");
    EXPECT_EQ(m.feature.get(), Feature::macro);
    ASSERT_TRUE(pane.popover());
    EXPECT_EQ(pane.addMode(), AddMacroMode::claude);
    EXPECT_EQ(pane.popover()->field()->toPlainText().toStdString(), "開く");

    m.feature.set(Feature::launcher);
    m.handle("varnok-app://show?name=%E6%9C%88%E6%AC%A1");
    EXPECT_EQ(m.feature.get(), Feature::macro);
    ASSERT_NE(pane.selected(), nullptr);
    EXPECT_EQ(pane.selected()->id, monthly.id);
    delete pane.popover();
    MacroPane::seenFocusRequest = m.claude.focusRequest.get();
}

} // namespace
} // namespace varnok::testing
