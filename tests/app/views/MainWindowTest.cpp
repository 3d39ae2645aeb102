/*
 * Checks the main window and its content: sizes, folding of the sidebar, panes, notices, the
 * accessibility guide, focus, onboarding, the remembered frame and the dock. Some tests build the
 * content alone, to drive its width and model directly; others go through the hub, which makes,
 * shows and closes the real window. The views follow the model and the preferences, so a test sets
 * a value and reads the widget back, mostly without running anything. The delayed onboarding needs
 * the virtual clock, and the dock after a close needs Qt's event queue.
 */
#include "app/views/main/MainWindow.h"

#include "MainWindowTestFixture.h"
#include "app/AppModel.h"
#include "app/views/main/AccessibilityGuide.h"
#include "app/views/main/FeatureSidebar.h"
#include "app/views/main/NoticeStrip.h"
#include "look/QuietFocusWindow.h"
#include "app/views/main/WindowPlacement.h"
#include "app/views/onboarding/Onboarding.h"
#include "app/views/onboarding/OnboardingSheet.h"
#include "base/Json.h"
#include "look/ActionButton.h"
#include "look/MIcon.h"
#include "look/Theme.h"
#include "platform/QuitSignal.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace varnok {
namespace {

class MainWindowTest : public testing::WindowsFixture {
protected:
    MainWindowTest() { make(); }

    // The content without its window, so the window's minimum size and placement play no part. The
    // caller owns it, and the services it is given belong to the fixture and must outlive it.
    std::unique_ptr<ContentView> content() {
        auto& p = platform;
        return std::make_unique<ContentView>(ContentView::Services{model(), engines->prefs, engines->switches, *p.defaults,
                                                                   desktop.permissions, desktop.workspace, "Varnok",
                                                                   {}, {}, {}});
    }
    MainWindow& window() {
        // Makes the window without showing it; tests that need it visible call show themselves.
        hub->makeWindow();
        return *hub->mainWindow();
    }
};

TEST_F(MainWindowTest, TheWindowsSizeAndMinimum) {
    MainWindow& w = window();
    EXPECT_EQ(w.size(), QSize(1100, 760));
    EXPECT_EQ(w.minimumSize(), QSize(927, 520));
    EXPECT_EQ(ContentView::minWidth(), 927);
    EXPECT_FALSE(w.isVisible());   // made, not shown
    // Both sides are below the minimum, so Qt raises each to its limit: 500 becomes 927 and 300
    // becomes 520.
    w.resize(500, 300);
    EXPECT_EQ(w.size(), QSize(927, 520));
}

TEST_F(MainWindowTest, TheSidebarFoldsBelowEachPanesThreshold) {
    struct Case {
        Feature feature;
        int width;
        bool narrow;
    };
    // The palette pair marks an exact edge: folded at 1080, open at 1081. The other widths lie on
    // one side of their pane's threshold.
    const Case cases[] = {
        {Feature::launcher, 927, false}, {Feature::swap, 927, false},     {Feature::clipboard, 927, false},
        {Feature::remap, 927, true},     {Feature::palette, 1080, true},  {Feature::palette, 1081, false},
        {Feature::macro, 1100, true},    {Feature::macro, 1121, false},   {Feature::window, 981, false},
        {Feature::present, 990, true},
    };
    auto view = content();
    // Qt holds back resize events for a hidden widget, so the view must be shown before its width
    // can take effect.
    view->show();
    for (const Case& c : cases) {
        model().feature.set(c.feature);
        view->resize(c.width, 760);
        EXPECT_EQ(view->narrow(), c.narrow) << caseName(c.feature) << " " << c.width;
        EXPECT_EQ(view->sidebar().folded(), c.narrow) << caseName(c.feature) << " " << c.width;
        // While the width forces the fold, the button is disabled, since the user could not open
        // the sidebar anyway.
        EXPECT_EQ(view->sidebar().foldButton().isEnabled(), !c.narrow);
    }
}

TEST_F(MainWindowTest, TheMacroPanesWidth) {
    auto view = content();
    view->show();
    model().feature.set(Feature::macro);
    view->resize(1100, 760);
    // The folded sidebar leaves all but 57 of the 1100 pixels to the pane.
    EXPECT_EQ(view->paneWidth(), 1043);
    view->resize(1200, 760);
    // At 1200 the sidebar opens and takes 251, so the wider window has the narrower pane: 949
    // against 1043.
    EXPECT_EQ(view->paneWidth(), 949);
    FeatureSidebar::toggleUserCollapsed(defaults());
    // Folding by the user gives the same 57 as the forced fold, 1200 - 1143. The view follows the
    // stored setting without a resize.
    EXPECT_EQ(view->paneWidth(), 1143);
}

TEST_F(MainWindowTest, EachFeatureHasItsOwnPaneEvenWhenSwitchedOff) {
    auto view = content();
    // Present is switched off but stays in the list below: its pane must still be its own and not
    // a shared substitute.
    engines->prefs.setFeature(Feature::present, false);
    for (Feature f : {Feature::swap, Feature::remap, Feature::present}) {
        QWidget* before = view->pane();
        model().feature.set(f);
        EXPECT_EQ(view->paneFeature(), f);
        EXPECT_NE(view->pane(), before);
    }
}

TEST_F(MainWindowTest, TheNoticeStrip) {
    using Shows = NoticeStrip::Shows;
    struct Case {
        const char* name;
        std::optional<Notice> notice;
        std::optional<std::string> loadError;
        Shows shows;
        std::string text;
        ColorPair color;
        std::string icon;
    };
    const Case cases[] = {
        {"nothing", std::nullopt, std::nullopt, Shows::nothing, "", Theme::good, "check_circle"},
        {"a notice", Notice{"保存しました", false}, std::nullopt, Shows::notice, "保存しました", Theme::good, "check_circle"},
        {"a failure", Notice{"書けません", true}, std::nullopt, Shows::notice, "書けません", Theme::stop, "error"},
        {"a load error", std::nullopt, "読めません", Shows::loadError, "読めません", Theme::stop, "error"},
        {"the notice wins", Notice{"保存しました", false}, "読めません", Shows::notice, "保存しました", Theme::good,
         "check_circle"},
    };
    auto view = content();
    NoticeStrip& strip = view->noticeStrip();
    // Taken while nothing is shown, to prove at the end that a cleared strip gives its space back.
    const int emptyHeight = strip.sizeHint().height();
    for (const Case& c : cases) {
        // Both values are set in every case, an absent one as nullopt, so nothing is carried over
        // from the case before.
        model().notice.set(c.notice);
        model().loadError.set(c.loadError);
        EXPECT_EQ(strip.shows(), c.shows) << c.name;
        EXPECT_EQ(strip.text(), c.text) << c.name;
        EXPECT_EQ(strip.color(), c.color.now()) << c.name;
        // With nothing shown the icon is not compared; the name in that row only fills the table.
        if (c.shows != Shows::nothing) {
            EXPECT_EQ(strip.icon().name(), c.icon) << c.name;
        }
        // A notice can be selected as text, a load error cannot, and neither can an empty strip.
        EXPECT_EQ(strip.selectable(), c.shows == Shows::notice) << c.name;
    }
    model().notice.set(std::nullopt);
    model().loadError.set(std::nullopt);
    EXPECT_EQ(strip.sizeHint().height(), emptyHeight);
}

TEST_F(MainWindowTest, TheAccessibilityGuideShowsOnlyWhileSomethingNeedsIt) {
    RemapRule rule = RemapRule::make(true, 57, 0, RemapTrigger::press, RemapTarget::make(RemapTargetKind::key));
    // Starts without rules, so the missing permission alone is tested before a rule that needs it
    // is added.
    model().rules.set({});
    auto view = content();
    EXPECT_EQ(view->guide(), nullptr);

    desktop.permissions.set(platform::Permission::accessibility, false);
    // Has the model look at the permission again; even then no guide appears, because no rule
    // depends on it.
    model().refreshKM();
    EXPECT_EQ(view->guide(), nullptr);   // nothing needs it
    model().rules.set({rule});
    ASSERT_NE(view->guide(), nullptr);

    // The guide is fetched anew at every step and not kept in a variable, since a retry that
    // succeeds removes it from the view.
    view->guide()->retryButton().click();
    EXPECT_NE(view->guide(), nullptr);   // still missing
    desktop.permissions.set(platform::Permission::accessibility, true);
    view->guide()->retryButton().click();
    EXPECT_EQ(view->guide(), nullptr);
}

TEST_F(MainWindowTest, TheGuidesButtonsAskAndOpenTheSettings) {
    desktop.permissions.set(platform::Permission::accessibility, false);
    AccessibilityGuide guide(model(), desktop.permissions, desktop.workspace, "Varnok");
    guide.askButton().click();
    EXPECT_EQ(desktop.permissions.requests.size(), 1u);
    guide.settingsButton().click();
    EXPECT_NE(AccessibilityGuide::notListedHelp("Varnok").find("Varnok"), std::string::npos);
}

// The reason for the focus decides: Tab and Shift-Tab may put it on a button or a check box, while
// a click or a request from code reaches only the editable field. A read-only field counts as a
// control here, not as a text field.
TEST_F(MainWindowTest, FocusStaysOffControlsThatAreNotTextFieldsUnlessTabMovesIt) {
    QuietFocusWindow w;
    auto* column = new QVBoxLayout(&w);
    auto* button = new QPushButton("押す", &w);
    auto* check = new QCheckBox("選ぶ", &w);
    auto* field = new QLineEdit(&w);
    auto* readOnly = new QLineEdit(&w);
    readOnly->setReadOnly(true);
    for (QWidget* c : {static_cast<QWidget*>(button), static_cast<QWidget*>(check), static_cast<QWidget*>(field),
                       static_cast<QWidget*>(readOnly)})
        column->addWidget(c);
    w.show();
    w.activateWindow();
    // hasFocus is true only inside the application's active window, so without this even the
    // editable field would fail its case.
    QApplication::setActiveWindow(&w);

    struct Case {
        const char* name;
        QWidget* target;
        Qt::FocusReason reason;
        bool focused;
    };
    const Case cases[] = {
        {"clicked button", button, Qt::MouseFocusReason, false},
        {"asked by a view", check, Qt::OtherFocusReason, false},
        {"read-only field", readOnly, Qt::MouseFocusReason, false},
        {"editable field", field, Qt::MouseFocusReason, true},
        {"tab", button, Qt::TabFocusReason, true},
        {"shift-tab", check, Qt::BacktabFocusReason, true},
    };
    for (const Case& c : cases) {
        // Focus won in one case would otherwise stay and could be taken for the result of the
        // next.
        if (QWidget* f = w.focusWidget()) f->clearFocus();
        c.target->setFocus(c.reason);
        EXPECT_EQ(c.target->hasFocus(), c.focused) << c.name;
    }
}

TEST_F(MainWindowTest, TheOnboardingSheetFollowsTheModelsFlag) {
    MainWindow& w = window();
    w.show();
    model().showOnboarding.set(true);
    ASSERT_EQ(w.sheets().size(), 1u);
    OnboardingSheet* sheet = w.content().onboardingSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->size(), QSize(780, 680));
    // Closing the sheet directly must also lower the model's flag and store that onboarding was
    // shown; otherwise the flag would stay true with no sheet open.
    sheet->close();   // the window manager's close
    EXPECT_FALSE(model().showOnboarding.get());
    EXPECT_TRUE(w.sheets().empty());
    EXPECT_EQ(defaults().boolValue(Onboarding::shownKey), true);

    model().showOnboarding.set(true);
    EXPECT_EQ(w.sheets().size(), 1u);
    // The opposite direction: lowering the flag closes the sheet.
    model().showOnboarding.set(false);
    EXPECT_TRUE(w.sheets().empty());
}

TEST_F(MainWindowTest, ShowOnboardingOpensTheWindowThenTheSheet) {
    hub->showOnboarding();
    ASSERT_NE(hub->mainWindow(), nullptr);
    EXPECT_TRUE(hub->mainWindow()->isVisible());
    // The window is shown at once, but the flag is raised later on the virtual clock, by 0.2 s at
    // the latest, so the sheet finds a visible window.
    EXPECT_FALSE(model().showOnboarding.get());
    clock.advance(0.2);
    EXPECT_TRUE(model().showOnboarding.get());
    EXPECT_EQ(hub->mainWindow()->sheets().size(), 1u);
}

// A signal that comes while the window is made (the first stage of opening it) ends the program
// before the window is shown, which would cost a turn of its own.
TEST_F(MainWindowTest, ASignalWhileTheWindowIsMadeLeavesItUnshown) {
    // The flag belongs to the whole process, so it is lowered right after the call; left up, it
    // would also hold back the second attempt and affect later tests.
    platform::quitSignalled = true;
    hub->showMainWindow();
    platform::quitSignalled = false;
    ASSERT_NE(hub->mainWindow(), nullptr);
    EXPECT_FALSE(hub->mainWindow()->isVisible());
    // The window made during the first attempt is still there, and this call shows it.
    hub->showMainWindow();
    EXPECT_TRUE(hub->mainWindow()->isVisible());
}

TEST_F(MainWindowTest, TheFrameIsRememberedAsTheWindowMoves) {
    MainWindow& w = window();
    w.show();
    w.setGeometry(120, 90, 1100, 760);
    // The key is derived from the list of screens, so a frame is stored for a screen arrangement
    // and not for the window alone.
    const std::string layout = WindowPlacement::layoutKey(desktop.screens.list);
    auto frames = defaults().dictionary(WindowPlacement::defaultsKey);
    // Guards the access below, which would otherwise read an empty optional or add the missing
    // key.
    ASSERT_TRUE(frames && frames->contains(layout));
    // The order is x, y, width, height, as passed to setGeometry. No clock or event run is needed
    // before the frame is stored.
    EXPECT_EQ((*frames)[layout].get<std::string>(), "120,90,1100,760");
}

TEST_F(MainWindowTest, TheDockFollowsItsMode) {
    struct Case {
        DockMode mode;
        bool whileShown;
        bool afterClose;
    };
    const Case cases[] = {
        {DockMode::always, true, true},
        {DockMode::whileOpen, true, false},
        {DockMode::never, false, false},
    };
    // One hub serves all three modes, so each round must leave the window closed for the next.
    for (const Case& c : cases) {
        engines->prefs.dockMode.set(c.mode);
        // Applies the mode while the window is not visible; showing and closing it then move the
        // dock state as the mode allows.
        hub->applyDock();
        hub->showMainWindow();
        EXPECT_EQ(hub->dockRegular(), c.whileShown) << caseName(c.mode);
        hub->mainWindow()->close();
        // The close may leave work in Qt's queue, so it is run before the dock state is read. With
        // whileOpen the state goes from true to false here.
        QApplication::processEvents();
        EXPECT_EQ(hub->dockRegular(), c.afterClose) << caseName(c.mode);
    }
}

} // namespace
} // namespace varnok
