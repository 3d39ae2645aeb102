// The window slice of the model: the drag's settings and the other tools that drag windows.

#include "support/AppModelFixture.h"

namespace varnok::testing {
namespace {

using WindowModelTest = ModelFixture;

// One round of the clash test: our two switches, the other tool's keys set to 1, and the labels
// expected in this order.
struct BttCase {
    const char* name;
    bool move, resize;
    std::vector<const char*> bttOn;
    std::vector<std::string> conflicts;
};

TEST_F(WindowModelTest, BetterTouchToolClashesOnlyWithSwitchedOnFunctions) {
    installApp(AppModel::bttBundleID, "BetterTouchTool");
    // The tool has to be running, since its settings are not consulted otherwise.
    desktop.workspace.launchNow(AppModel::bttBundleID, false);
    const BttCase cases[] = {
        {"our move is off", false, false, {"cmdMove"}, {}},
        {"both, in order", true, true, {"shiftResize", "altMove"}, {"移動", "大きさ"}},
        {"zero counts as off", true, true, {}, {}},
    };
    AppModel& m = make();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto btt = services.defaults.domain(AppModel::bttBundleID);
        // The model and the defaults are shared by all rounds, so every key goes back to 0 first.
        // Otherwise a key from an earlier round would still count, and the last case needs all of
        // them at 0.
        for (const char* key : {"controlMove", "shiftMove", "cmdMove", "altMove", "controlResize", "shiftResize",
                                "cmdResize", "altResize"})
            btt->set(key, std::int64_t{0});
        for (const char* key : c.bttOn) btt->set(key, std::int64_t{1});
        m.windowSettings.modify([&](WindowSettings& w) {
            w.move = c.move;
            w.resize = c.resize;
        });
        // The order follows our functions, moving before resizing, although the second case lists
        // its resize key first.
        EXPECT_EQ(m.bttConflicts(), c.conflicts);
    }
}

TEST_F(WindowModelTest, NotRunningBetterTouchToolIsNotConsulted) {
    AppModel& m = make();
    // The key would clash if the tool were running; here it was neither installed nor launched.
    services.defaults.domain(AppModel::bttBundleID)->set("cmdMove", std::int64_t{1});
    m.windowSettings.modify([](WindowSettings& w) { w.move = true; });
    EXPECT_TRUE(m.bttConflicts().empty());
}

TEST_F(WindowModelTest, ASwitchedOffWindowFeatureGetsTheAllOffDefaults) {
    AppModel& m = loaded();
    drag.answer = false;
    m.windowSettings.modify([](WindowSettings& w) { w.move = true; });
    EXPECT_TRUE(m.windowTapFailed.get());
    switches->set(Feature::window, false);
    m.applyWindowSettings();
    // The saved settings still have moving on, but with the feature off the drag is handed
    // defaults instead.
    EXPECT_EQ(drag.configured.back(), WindowSettings{});
    drag.answer = true;
    m.applyWindowSettings();
    EXPECT_FALSE(m.windowTapFailed.get());
}

} // namespace
} // namespace varnok::testing
