/*
 * Checks that the Overlays calls go to whichever platform service use() last installed, and that
 * fixed answers come back when there is none. The service is state shared by the whole program, so
 * each test installs what it needs first.
 */
#include "look/Overlays.h"
#include "platform/OverlayWindows.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace varnok {
namespace {

// A desktop without a compositing manager that records what the overlays ask of it.
class RecordingOverlays final : public platform::OverlayWindows {
public:
    bool composites() override { return false; }
    // Grants each request, while the answer without a service is false, so a true result proves
    // that the call reached this object.
    bool grabPointer(WindowId window) override {
        grabs.push_back(window);
        return true;
    }
    void releasePointer() override { ++releases; }
    void showOnEveryWorkspace(WindowId window) override { marks.push_back(window); }

    std::vector<WindowId> grabs;
    std::vector<WindowId> marks;
    int releases = 0;
};

TEST(Overlays, withoutAServiceTheDesktopComposesAndHasNoGrab) {
    Overlays::use(nullptr);
    QWidget window;
    Overlays::onEveryWorkspace(window);
    window.show();
    EXPECT_TRUE(Overlays::desktopComposites());
    EXPECT_FALSE(Overlays::grabPointer(window));
    Overlays::releasePointer();
}

TEST(Overlays, theInstalledServiceAnswersForTheWindowAndMarksItAtEachShowing) {
    RecordingOverlays desktop;
    Overlays::use(&desktop);
    QWidget window;
    Overlays::onEveryWorkspace(window);
    EXPECT_FALSE(Overlays::desktopComposites());
    EXPECT_TRUE(desktop.marks.empty());   // not before it is on screen

    window.show();
    window.hide();
    window.show();
    // Two showings with a hide between them must leave two marks of the same id, so the mark is
    // renewed and not made once per window.
    const auto id = platform::OverlayWindows::WindowId(window.winId());
    EXPECT_EQ(desktop.marks, (std::vector<platform::OverlayWindows::WindowId>{id, id}));
    EXPECT_TRUE(Overlays::grabPointer(window));
    EXPECT_EQ(desktop.grabs, std::vector<platform::OverlayWindows::WindowId>{id});
    Overlays::releasePointer();
    EXPECT_EQ(desktop.releases, 1);
    // The recorder is a local object, so it is uninstalled before it goes out of scope.
    Overlays::use(nullptr);
}

} // namespace
} // namespace varnok
