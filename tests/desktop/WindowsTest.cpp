// The program's windows on a real desktop with a window manager: the settings window offers close
// only and comes back when minimised anyway; a sheet is a modal dialog of its window, titled as it
// is, centered over it, offering neither minimise nor maximise, and never minimised alone; every
// window carries the program's name and icon.

#include "XDesktop.h"

#include "app/views/MainWindowTestFixture.h"

#include "app/AppModel.h"
#include "app/shell/AppProcess.h"
#include "app/views/main/ContentView.h"
#include "app/views/main/MainWindow.h"
#include "app/views/onboarding/OnboardingSheet.h"
#include "app/views/settings/SettingsWindow.h"
#include "look/EditorSheet.h"
#include "look/NameSheet.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>

namespace varnok::desktoptest {
namespace {


class WindowsOnTheDesktop : public testing::WindowsFixture {
protected:
    void SetUp() override {
        if (!XDesktop::instance || !XDesktop::get().up) GTEST_FAIL() << "no desktop: " << (XDesktop::instance ? XDesktop::get().failure : "");
        make();
    }
    XDesktop& x() { return XDesktop::get(); }
    static xcb_window_t id(const QWidget& w) { return static_cast<xcb_window_t>(w.winId()); }

    // Shown and managed: mapped, in the normal state, its actions set by the manager.
    bool managed(const QWidget& w) {
        x().watch(id(w));
        return x().until([&] {
            return x().viewable(id(w)) && x().wmState(id(w)) == WmState::normal &&
                   x().hasProperty(id(w), x().atom("_NET_WM_ALLOWED_ACTIONS"));
        });
    }
    // Managed and in front: the manager has activated it and the application has taken the focus,
    // so no activation of its own is still on its way to undo what the test asks next.
    bool inFront(const QWidget& w) {
        if (!managed(w)) return false;
        return x().until([&] {
            return x().activeWindow() == id(w) && QGuiApplication::focusWindow() == w.windowHandle();
        });
    }
    bool offers(const QWidget& w, const char* action) { return x().hasAtom(id(w), "_NET_WM_ALLOWED_ACTIONS", action); }

    // What the window asks the manager for: close, but neither minimise nor maximise.
    void expectCloseOnly(const QWidget& w) {
        x().expectAsksNoMinimiseOrMaximise(id(w));
        // Fixed in size, so the manager offers no maximising either.
        EXPECT_FALSE(offers(w, "_NET_WM_ACTION_MAXIMIZE_HORZ"));
        EXPECT_FALSE(offers(w, "_NET_WM_ACTION_MAXIMIZE_VERT"));
        EXPECT_FALSE(offers(w, "_NET_WM_ACTION_RESIZE"));
        EXPECT_TRUE(offers(w, "_NET_WM_ACTION_CLOSE"));
    }

    // A sheet of the window: a modal dialog transient for it, with its title, centered over it.
    void expectSheetOf(const QWidget& sheet, const QWidget& window, const std::string& title) {
        const auto transient = x().property32(id(sheet), "WM_TRANSIENT_FOR");
        ASSERT_FALSE(transient.empty());
        EXPECT_EQ(transient.front(), id(window));
        EXPECT_TRUE(x().hasAtom(id(sheet), "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG"));
        EXPECT_TRUE(x().hasAtom(id(sheet), "_NET_WM_STATE", "_NET_WM_STATE_MODAL"));
        EXPECT_EQ(x().propertyText(id(sheet), "_NET_WM_NAME"), title);
        const auto outer = x().rectOnScreen(id(window)), inner = x().rectOnScreen(id(sheet));
        ASSERT_TRUE(outer && inner);
        // Centered, give or take the frames' borders and the sheet's own title bar.
        EXPECT_LE(std::abs(outer->center().x() - inner->center().x()), 12) << outer->center().x() << " " << inner->center().x();
        EXPECT_LE(std::abs(outer->center().y() - inner->center().y()), 40) << outer->center().y() << " " << inner->center().y();
        expectCloseOnly(sheet);
    }

    // Minimised by the manager, as its title bar's button or a task bar does.
    void minimise(const QWidget& w) { x().minimiseByManager(id(w)); }
};

// Sees the window's state become minimised, however soon it is undone.
class MinimisedSeen final : public QObject {
public:
    explicit MinimisedSeen(QWidget& w) { w.installEventFilter(this); }
    bool seen = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowStateChange && static_cast<QWidget*>(watched)->isMinimized()) seen = true;
        return false;
    }
};

TEST_F(WindowsOnTheDesktop, TheSettingsWindowOffersCloseOnlyAndComesBackWhenMinimised) {
    hub->showSettings();
    SettingsWindow& settings = *hub->settingsWindow();
    ASSERT_TRUE(managed(settings));
    EXPECT_EQ(x().propertyText(id(settings), "_NET_WM_NAME"), "設定");
    expectCloseOnly(settings);
    ASSERT_TRUE(inFront(settings));
    MinimisedSeen minimised(settings);
    minimise(settings);
    ASSERT_TRUE(x().until([&] {
        return minimised.seen && !settings.isMinimized() && x().wmState(id(settings)) == WmState::normal &&
               x().viewable(id(settings));
    }));
}

TEST_F(WindowsOnTheDesktop, ASheetIsAModalDialogOfItsWindowAndNeverMinimisedAlone) {
    hub->showMainWindow();
    MainWindow& main = *hub->mainWindow();
    ASSERT_TRUE(managed(main));
    NameSheet sheet("パレットを追加", "", [](const std::string&) {}, &main);
    sheet.open();
    ASSERT_TRUE(inFront(sheet));
    expectSheetOf(sheet, main, main.windowTitle().toStdString());
    // The manager may still minimise it (openbox offers it whatever the window asks): then the
    // window goes with it, and the sheet is never left on its own.
    minimise(sheet);
    EXPECT_TRUE(x().until([&] { return x().wmState(id(main)) == WmState::iconic && x().wmState(id(sheet)) == WmState::iconic; }));
    x().activateByManager(id(main));
    EXPECT_TRUE(x().until([&] {
        return x().wmState(id(main)) == WmState::normal && x().wmState(id(sheet)) == WmState::normal && x().viewable(id(sheet));
    }));
    sheet.done(QDialog::Rejected);
}

TEST_F(WindowsOnTheDesktop, TheOnboardingIsASheetOfTheMainWindow) {
    hub->showMainWindow();
    MainWindow& main = *hub->mainWindow();
    ASSERT_TRUE(managed(main));
    model().showOnboarding.set(true);
    ASSERT_TRUE(x().until([&] { return main.content().onboardingSheet() != nullptr; }));
    OnboardingSheet& sheet = *main.content().onboardingSheet();
    ASSERT_TRUE(managed(sheet));
    expectSheetOf(sheet, main, sheet.windowTitle().toStdString());
    model().showOnboarding.set(false);
}

TEST_F(WindowsOnTheDesktop, EveryWindowCarriesTheProgramsNameAndIcon) {
    // Named at start (Main.cpp, as the program's main does); the icon is set as the program starts.
    delegate->applicationDidFinishLaunching();
    hub->showMainWindow();
    hub->showSettings();
    for (QWidget* w : {static_cast<QWidget*>(hub->mainWindow()), static_cast<QWidget*>(hub->settingsWindow())}) {
        ASSERT_TRUE(managed(*w));
        const std::string wmClass = x().propertyText(id(*w), "WM_CLASS");
        // Instance, then class, each ended by a NUL.
        EXPECT_TRUE(wmClass.ends_with(std::string("\0Varnok\0", 8))) << wmClass;
        const auto icon = x().property32(id(*w), "_NET_WM_ICON");
        ASSERT_GE(icon.size(), 2u + 16u * 16u);
        EXPECT_GT(icon[0], 0u);
    }
}

} // namespace
} // namespace varnok::desktoptest
