/*
 * Builds the desktop platform on top of Qt and checks which of its parts follow the real desktop
 * and which are simulated. The choice hangs on VARNOK_PLATFORM: unset, screens, pointer and
 * workspace are Qt's; set to "virtual", the platform keeps its own. The fixture first prepares the
 * application object and the environment, so each test must construct its platform in its body,
 * after any change to that variable. Screens and cursor belong to the whole process, so tests set
 * the pointer before relying on it.
 */
#include "platform/desktop/DesktopPlatform.h"
#include "platform/desktop/DesktopScreens.h"
#include "platform/desktop/DesktopWorkspace.h"
#include "platform/Browser.h"
#include "platform/ScreenCapture.h"
#include "support/TempFolder.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>

#include <gtest/gtest.h>

#include <cstdlib>

namespace varnok::platform {
namespace {

// Qt allows one application object per process, so an existing one is reused. The final 0 keeps a
// QT_QPA_PLATFORM the caller has already set; offscreen is only the fallback.
void ensureApplication() {
    if (QApplication::instance()) return;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // QApplication keeps references to argc and argv for its whole life, so they must be static
    // rather than locals of this function.
    static int argc = 1;
    static char name[] = "platform_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);   // kept for the process
}

// The platform over a private home, so nothing of the person running the tests is read or written.
class DesktopPlatformTest : public ::testing::Test {
protected:
    DesktopPlatformTest() {
        ensureApplication();
        // Values are copied into strings before the calls below change the environment, as the
        // pointers from getenv may not outlive that. An unset variable is stored as nullopt,
        // distinct from one set to an empty string.
        for (const char* key : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "VARNOK_PLATFORM"})
            if (const char* v = std::getenv(key)) saved_.emplace_back(key, v);
            else saved_.emplace_back(key, std::nullopt);
        ::setenv("HOME", home.path().c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("XDG_DATA_HOME");
        ::setenv("XDG_RUNTIME_DIR", home.path().c_str(), 1);
        ::unsetenv("VARNOK_PLATFORM");
    }
    ~DesktopPlatformTest() override {
        // Variables that were unset before are removed again instead of being left empty. This
        // also undoes a VARNOK_PLATFORM set inside a test body.
        for (const auto& [key, value] : saved_)
            if (value) ::setenv(key.c_str(), value->c_str(), 1);
            else ::unsetenv(key.c_str());
    }
    // Being a member, the folder exists before the constructor body points HOME at it and is
    // destroyed only after the destructor body has restored the environment.
    varnok::testing::TempFolder home{"varnok-desktop-platform"};

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(DesktopPlatformTest, TheScreensAndThePointerAreTheDesktops) {
    DesktopPlatform desktop({});
    Platform& p = desktop.platform();
    ASSERT_NE(dynamic_cast<DesktopScreens*>(p.screens), nullptr);
    const auto displays = p.screens->displays();
    ASSERT_EQ(displays.size(), static_cast<std::size_t>(QGuiApplication::screens().size()));
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    // The primary screen has to come first in the list, and the next check ties mainDisplay to
    // that same entry.
    EXPECT_EQ(displays.front().frame, (Rect{double(primary.x()), double(primary.y()), double(primary.width()),
                                            double(primary.height())}));
    EXPECT_EQ(p.screens->mainDisplay(), displays.front());

    p.eventPost->warpPointer({120, 45});
    EXPECT_EQ(QCursor::pos(), QPoint(120, 45));
    EXPECT_EQ(p.eventPost->pointerLocation(), (Point{120, 45}));
    // Moved behind the platform's back, so a location remembered from the warp above would still
    // read (120, 45).
    QCursor::setPos(300, 200);   // the user moves it
    EXPECT_EQ(p.eventPost->pointerLocation(), (Point{300, 200}));
    Event move;
    move.type = EventType::mouseMoved;
    move.location = {64, 32};
    // Posting a move event shifts the pointer itself, just as a warp does.
    p.eventPost->post(move, PostLocation::hid);
    EXPECT_EQ(p.eventPost->pointerLocation(), (Point{64, 32}));
    // 1e300 cannot be held in the int coordinates of a QPoint, so the whole request is dropped,
    // including the usable y of 5.
    p.eventPost->warpPointer({1e300, 5});   // nowhere: stays
    EXPECT_EQ(p.eventPost->pointerLocation(), (Point{64, 32}));

    int heard = 0;
    const auto id = p.screens->observeChanges([&] { ++heard; });
    // The signal is emitted by hand, since no screen really changes here. The observer is called
    // before emit returns, and after its removal the second emit leaves the count at 1.
    emit qGuiApp->primaryScreenChanged(QGuiApplication::primaryScreen());
    EXPECT_EQ(heard, 1);
    p.screens->removeObserver(id);
    emit qGuiApp->primaryScreenChanged(QGuiApplication::primaryScreen());
    EXPECT_EQ(heard, 1);
}

TEST_F(DesktopPlatformTest, PagesOpenForRealWhileTheBrowserCannotBeDriven) {
    {
        // The inner block ends this platform before the variable changes and the second one is
        // built.
        DesktopPlatform desktop({});
        Platform& p = desktop.platform();
        EXPECT_NE(dynamic_cast<DesktopWorkspace*>(p.workspace), nullptr);
        ASSERT_NE(p.browser, nullptr);
        // The browser object is present but reports itself unavailable, so callers have to ask
        // available() and not just test for null.
        EXPECT_FALSE(p.browser->available());
        ASSERT_NE(p.screenCapture, nullptr) << "the simulated desktop's screen picture";
        std::string error;
        const auto pictured = p.screenCapture->displays(error);
        ASSERT_TRUE(pictured) << error;
        std::vector<CaptureDisplay> real;
        for (const Display& d : p.screens->displays()) real.push_back({d.id, d.frame});
        // Compares order as well as ids and frames, so the capture must list displays in the same
        // sequence as the screens do.
        EXPECT_EQ(*pictured, real) << "the picture stands on the real displays";
    }
    ::setenv("VARNOK_PLATFORM", "virtual", 1);
    DesktopPlatform simulated({});
    EXPECT_EQ(dynamic_cast<DesktopWorkspace*>(simulated.platform().workspace), nullptr);
    ASSERT_NE(simulated.platform().browser, nullptr);
    EXPECT_TRUE(simulated.platform().browser->available()) << "the simulated browser";
}

TEST_F(DesktopPlatformTest, TheSimulatedOnlyDesktopKeepsItsOwnScreensAndPointer) {
    ::setenv("VARNOK_PLATFORM", "virtual", 1);
    DesktopPlatform desktop({});
    Platform& p = desktop.platform();
    EXPECT_EQ(dynamic_cast<DesktopScreens*>(p.screens), nullptr);
    // Parks the real cursor at a known place, so that the warp to (500, 400) would show if it
    // reached Qt.
    QCursor::setPos(10, 10);
    p.eventPost->warpPointer({500, 400});
    EXPECT_EQ(p.eventPost->pointerLocation(), (Point{500, 400}));
    EXPECT_EQ(QCursor::pos(), QPoint(10, 10));
}

} // namespace
} // namespace varnok::platform
