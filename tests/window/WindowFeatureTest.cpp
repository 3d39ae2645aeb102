/*
 * Checks the window feature inside a whole application model, and the Qt panels that draw the snap
 * preview. The model tests follow a settings change to the event tap and the saved file, and a
 * window action from two entry points to the window's frame. The panel test reads the real widget
 * to see its position, input flags and opacity.
 */
#include "support/ModelOverDesktop.h"
#include "support/OffscreenApplication.h"
#include "window/views/SnapPanels.h"
#include "window/views/WindowFeature.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>

namespace varnok::testing {
namespace {

// The model's desktop gets one editor window at {200, 200, 600, 400}. core refers into m, so m has
// to stay declared before it.
class WindowFeatureTest : public ::testing::Test {
protected:
    WindowFeatureTest() {
        ensureApplication();
        m.desktop.addEditor();
        platform::VirtualWindow w;
        w.bundleID = platform::VirtualDesktop::kEditorBundleID;
        w.frame = {200, 200, 600, 400};
        win = m.desktop.axWindows.addWindow(w);
    }
    platform::Rect frame() { return m.desktop.axWindows.window(win)->frame; }

    ModelOverDesktop m{"varnok-window", {WindowFeature::feature()}};
    Core& core = *m.core;
    platform::AXElement win;
};

TEST_F(WindowFeatureTest, SwitchingMovingOnSavesAndMakesTheDragTap) {
    AppModel& model = m.make();
    model.load();
    // Taken after loading, so taps that exist for other reasons don't disturb the comparison.
    // Switching moving on adds exactly one, and switching it off takes it away again.
    const std::size_t taps = m.desktop.tapCount();
    model.windowSettings.modify([](WindowSettings& s) { s.move = true; });
    EXPECT_EQ(m.desktop.tapCount(), taps + 1);
    EXPECT_FALSE(model.windowTapFailed.get());
    EXPECT_TRUE(std::filesystem::exists(WindowSettings::file(*m.store)));

    model.windowSettings.modify([](WindowSettings& s) { s.move = false; });
    EXPECT_EQ(m.desktop.tapCount(), taps);
}

TEST_F(WindowFeatureTest, WindowKeysAndTheArrangerPlaceWindows) {
    ASSERT_NE(core.handoffs().windows, nullptr);
    core.handoffs().windows->perform(WindowAction::leftHalf, true);
    EXPECT_EQ(frame(), (platform::Rect{0, 25, 720, 875}));
    ASSERT_TRUE(core.featureLinks().windowAction);
    // The restore comes by another route than the action it undoes. It works only if both routes
    // share one history.
    core.featureLinks().windowAction(WindowAction::restore, win, false);
    EXPECT_EQ(frame(), (platform::Rect{200, 200, 600, 400}));
}

} // namespace
} // namespace varnok::testing

namespace varnok::testing {
namespace {

TEST(SnapPanelsTest, PanelsStandWhereTheyAreToldAndFadeUnlessMotionIsReduced) {
    ensureApplication();
    bool reduce = true;
    // The panel asks for the screen height and the motion setting through callbacks. Capturing
    // reduce by reference lets the test change it later without a new panel.
    QtSnapPanel preview(QtSnapPanel::Style::preview, [] { return 900.0; }, [&] { return reduce; });
    EXPECT_EQ(preview.window(), nullptr) << "made at the first show";
    preview.show(platform::Rect{0, 0, 720, 875});
    ASSERT_NE(preview.window(), nullptr);
    // Qt counts y from the top, so the panel's y becomes 900 − 0 − 875 = 25.
    EXPECT_EQ(preview.window()->geometry(), QRect(0, 25, 720, 875));
    EXPECT_TRUE(preview.window()->isVisible());
    EXPECT_DOUBLE_EQ(preview.window()->windowOpacity(), 1.0);
    EXPECT_TRUE(preview.window()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(preview.window()->windowFlags() & Qt::WindowTransparentForInput);
    preview.show(std::nullopt);
    EXPECT_FALSE(preview.shown());
    EXPECT_FALSE(preview.window()->isVisible());

    reduce = false;
    preview.show(platform::Rect{720, 0, 720, 875});
    // Checked right after show, while the fade is still under way; shown() already names the
    // target frame.
    EXPECT_LT(preview.window()->windowOpacity(), 1.0) << "fading in";
    EXPECT_EQ(preview.shown(), (platform::Rect{720, 0, 720, 875}));
}

} // namespace
} // namespace varnok::testing
