// The macro page before its editor: the link's request shows on it.

#include "app/AppModel.h"
#include "look/ThemeLabel.h"
#include "macro/views/MacroFeature.h"
#include "macro/views/MacroPane.h"
#include "support/ModelOverDesktop.h"
#include "support/OffscreenApplication.h"

#include <gtest/gtest.h>

namespace varnok::testing {
namespace {

// The pane is built before any link arrives and its request line starts hidden, so each link has
// to reach a pane that already exists, by way of the model.
TEST(MacroPaneTest, ShowAndAskLinksLeaveTheirTextOnThePage) {
    ensureApplication();
    ModelOverDesktop d("macro-pane", {macroFeature()});
    AppModel& m = d.make();
    m.load();
    MacroPane pane(PaneServices{m, *d.prefs, d.platform});
    EXPECT_TRUE(pane.requestLine()->isHidden());

    const struct {
        const char* url;
        const char* shown;
    } cases[] = {
        {"varnok-app://ask?text=%E9%96%8B%E3%81%8F", "届いた依頼：開く"},
        {"varnok-app://show?name=%E6%9C%88%E6%AC%A1", "届いた依頼：月次"},
    };
    for (const auto& c : cases) {
        // Going back to the launcher makes the feature check below count for each link: without
        // it, the second case would find Feature::macro left over from the first.
        m.feature.set(Feature::launcher);
        m.handle(c.url);
        EXPECT_EQ(m.feature.get(), Feature::macro) << c.url;
        EXPECT_EQ(pane.requestLine()->text(), c.shown);
        EXPECT_FALSE(pane.requestLine()->isHidden());
    }
}

} // namespace
} // namespace varnok::testing
