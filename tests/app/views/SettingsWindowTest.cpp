/*
 * Checks the frame around the settings pages: the tab names, the tab strip, the fixed window and
 * what survives a close. Pages take turns inside one scroll area, and clicking a tab button swaps
 * the page and moves the selection. The window object outlives closing, so present() after close()
 * shows the same view again with its tab and place. Sizes and positions are read from the real Qt
 * widgets.
 */
#include "SettingsFixture.h"

#include "app/views/settings/SettingsTabButton.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>

namespace varnok::testing {
namespace {

using SettingsWindowTest = SettingsFixture;

TEST(SettingsTabNames, AcceptExactlyTheSixRawValues) {
    // The match is exact: a capital letter, a trailing space, a prefix and the empty name each
    // give no tab.
    const std::pair<const char*, std::optional<SettingsTab>> cases[] = {
        {"general", SettingsTab::general}, {"features", SettingsTab::features},
        {"keys", SettingsTab::keys},       {"sync", SettingsTab::sync},
        {"permissions", SettingsTab::permissions}, {"advanced", SettingsTab::advanced},
        {"General", std::nullopt},         {"", std::nullopt},
        {"settings:keys", std::nullopt},   {"advanced ", std::nullopt},
    };
    for (const auto& [name, tab] : cases) EXPECT_EQ(settingsTabNamed(name), tab) << name;
}

TEST_F(SettingsWindowTest, TheStripShowsSixTabsInOrderWithLabelsAndIcons) {
    SettingsView& v = open();
    const std::tuple<SettingsTab, const char*, const char*> expected[] = {
        {SettingsTab::general, "一般", "settings"},     {SettingsTab::features, "機能", "toggle_on"},
        {SettingsTab::keys, "キー", "keyboard"},        {SettingsTab::sync, "同期と控え", "sync"},
        {SettingsTab::permissions, "許可", "verified_user"}, {SettingsTab::advanced, "詳細", "tune"},
    };
    // Starts below zero so that a first button at x = 0 still counts as further right. Positions
    // are mapped into the view, which makes them comparable whatever the buttons' parents are.
    int lastX = -1;
    for (const auto& [tab, text, glyph] : expected) {
        SettingsTabButton* b = v.tabButton(tab);
        EXPECT_EQ(b->text().toStdString(), text);
        EXPECT_EQ(b->toolTip().toStdString(), text);
        EXPECT_EQ(b->accessibleName().toStdString(), text);
        EXPECT_EQ(icon(tab), glyph);
        EXPECT_EQ(b->size(), QSize(104, 56));
        EXPECT_GT(b->mapTo(&v, QPoint()).x(), lastX);
        lastX = b->mapTo(&v, QPoint()).x();
    }
}

TEST_F(SettingsWindowTest, TheWindowIsFixedAndTitled) {
    SettingsView& v = open();
    EXPECT_EQ(window->windowTitle().toStdString(), "設定");
    EXPECT_EQ(v.size(), QSize(720, 560));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowCloseButtonHint);
}

// Not miniaturizable: a minimise the window manager does anyway is undone. The same under
// a real window manager: tests/desktop/WindowsTest.cpp.
TEST_F(SettingsWindowTest, AMinimisedWindowComesBack) {
    open();
    window->setWindowState(window->windowState() | Qt::WindowMinimized);
    // Handling one event can post another, so several rounds run before the state is read.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_FALSE(window->windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(SettingsWindowTest, ClickingATabShowsItsPageAndOnlyItsFaceIsChosen) {
    SettingsView& v = open();
    EXPECT_EQ(v.tab(), SettingsTab::general);
    // Permissions comes twice on purpose: clicking the tab that is already chosen must leave it
    // chosen, not switch it off as a plain toggle would.
    for (SettingsTab t : {SettingsTab::permissions, SettingsTab::permissions, SettingsTab::keys}) {
        v.tabButton(t)->click();
        EXPECT_EQ(v.tab(), t);
        EXPECT_EQ(v.scrollArea()->widget(), v.page(t));
        for (SettingsTab other : allCases<SettingsTab>()) EXPECT_EQ(v.tabButton(other)->selected(), other == t);
    }
}

TEST_F(SettingsWindowTest, ClosingKeepsTheTabAndThePlaceForTheNextOpening) {
    int closed = 0;
    SettingsView& v = open();
    // Hiding and showing an untouched window must leave it in the middle of the screen. The
    // allowance of 4 covers rounding and small frame differences.
    window->hide();
    window->present();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE((window->geometry().center() - screen.center()).manhattanLength(), 4);
    // The move is 70 in manhattan length, far beyond the allowance above, so a present() that
    // centred the window again would fail the last check.
    window->move(window->pos() + QPoint(40, 30));
    const QPoint left = window->pos();
    // Set after the first hide(), so the count of 1 belongs to close() alone.
    window->setOnClose([&] { ++closed; });
    v.tabButton(SettingsTab::permissions)->click();
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(closed, 1);
    window->present();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->view().tab(), SettingsTab::permissions);
    EXPECT_EQ(window->pos(), left);
}

TEST_F(SettingsWindowTest, TallPagesScrollInsideTheFixedWindow) {
    SettingsView& v = open(SettingsTab::features);
    QApplication::processEvents();
    EXPECT_EQ(v.size(), QSize(720, 560));
    // The page wants more height than the viewport has, so the surplus must be scrolled to instead
    // of stretching the window.
    EXPECT_GT(v.page(SettingsTab::features)->sizeHint().height(), v.scrollArea()->viewport()->height());
}

} // namespace
} // namespace varnok::testing
