// The help window on the simulated web and the virtual clock, and the release-notes window.

#include "base/Files.h"
#include "base/Json.h"
#include "base/L10n.h"
#include "standard-menus/views/StandardWindows.h"
#include "support/OffscreenApplication.h"
#include "support/SimulatedDesktop.h"


#include <gtest/gtest.h>

namespace varnok::StandardMenus {
namespace {

constexpr const char* home = "https://example.com/apps/varnok/help/";
// The address the window really requests for home, with the item app=1 added, so the routes for
// the first page are keyed by this one.
constexpr const char* prepared = "https://example.com/apps/varnok/help/?app=1";

// The simulated desktop is a base, so its platform and web exist before the members below are
// bound to them. The test drives time itself: an answer or a timeout comes only when the clock is
// advanced.
class HelpOnTheClock : public ::testing::Test, public varnok::testing::SimulatedDesktop {
protected:
    // This body runs after windows is built, so the application exists before the first widget
    // only as long as the StandardWindows constructor makes none.
    HelpOnTheClock() {
        varnok::testing::ensureApplication();
        http.routes[prepared] = {200, "<h1>ヘルプの目次</h1><a href=\"keys/\">キー</a>"};
        http.routes["https://example.com/apps/varnok/help/keys/"] = {200, "<h1>キーの割り当て</h1>"};
        services.bundle.setResourcesFolder(folder.path() / "Resources");
    }
    // Needs an open window: helpWindow() is null until a page has been opened.
    std::string text() { return windows.helpWindow()->browser().toPlainText().toStdString(); }
    // Hands over the link as written in the page, without a mouse event, so relative addresses are
    // left for the window to resolve against the page it shows.
    void click(const std::string& link) {
        Q_EMIT windows.helpWindow()->browser().anchorClicked(QUrl(QString::fromStdString(link)));
    }

    platform::VirtualHttp& http = simulated.http;
    StandardWindows windows{StandardWindows::Services::of(platform)};
};

TEST_F(HelpOnTheClock, TheHomeLoadsWithTheAppItemAndLinksBelowItStay) {
    windows.openHelp(Help::web(home), "Varnokヘルプ");
    ASSERT_EQ(http.requests.size(), 1u);
    EXPECT_EQ(http.requests[0].url, prepared);
    EXPECT_EQ(http.requests[0].timeout, 20);
    clock.advance(1);
    EXPECT_NE(text().find("ヘルプの目次"), std::string::npos);
    // Resolved against the page's address, "keys/" drops the query and gives .../help/keys/, the
    // second route.
    click("keys/");
    clock.advance(1);
    EXPECT_NE(text().find("キーの割り当て"), std::string::npos);
    // From .../help/keys/ two steps up give /apps/varnok/, which lies above the help's home. It
    // goes to the workspace, and the request count stays at two: the home and the keys page.
    click("../../");
    EXPECT_EQ(desktop.workspace.openedURLs, std::vector<std::string>{"https://example.com/apps/varnok/"});
    EXPECT_EQ(http.requests.size(), 2u);
}

// The limit is met from both sides: at 19.9 seconds the window still waits, at 20.1 it has given
// up. An empty title falls back to the window's own.
TEST_F(HelpOnTheClock, NoAnswerWithinTwentySecondsShowsTheOfflinePage) {
    http.routes[prepared].never = true;
    windows.openHelp(Help::web(home), "");
    EXPECT_EQ(windows.helpWindow()->windowTitle(), "ヘルプ");
    clock.advance(19.9);
    EXPECT_FALSE(windows.helpWindow()->showsOffline());
    clock.advance(0.2);
    ASSERT_TRUE(windows.helpWindow()->showsOffline());
    EXPECT_NE(text().find("ヘルプを読み込めませんでした"), std::string::npos);
    // The offline page's own link opens home in the workspace, as given to openHelp and without
    // the app=1 item.
    click("standardmenus-open:open");
    EXPECT_EQ(desktop.workspace.openedURLs, std::vector<std::string>{home});
}

// An error status with a body is still an answer: the offline page is for loads that bring none.
TEST_F(HelpOnTheClock, AnErrorStatusShowsTheServersPage) {
    http.routes[prepared] = {404, "<p>ページがありません</p>"};
    windows.openHelp(Help::web(home), "");
    clock.advance(1);
    EXPECT_FALSE(windows.helpWindow()->showsOffline());
    EXPECT_NE(text().find("ページがありません"), std::string::npos);
}

// The first answer is due at 5 seconds, and the second load starts before that. Advancing by 10
// passes both, so a late first answer would show here by replacing the keys page.
TEST_F(HelpOnTheClock, ASupersededLoadShowsNothing) {
    http.routes[prepared].delay = 5;
    windows.openHelp(Help::web(home), "");
    windows.helpWindow()->navigate("https://example.com/apps/varnok/help/keys/", NavigationKind::link);
    clock.advance(10);
    EXPECT_FALSE(windows.helpWindow()->showsOffline());
    EXPECT_NE(text().find("キーの割り当て"), std::string::npos);
    EXPECT_EQ(text().find("ヘルプの目次"), std::string::npos);
}

// The target is neither requested, shown nor handed to the workspace. Stopping it is no failed
// load either, so the page stays empty instead of turning into the offline one.
TEST_F(HelpOnTheClock, ARedirectOutOfTheHelpIsStopped) {
    http.routes[prepared] = {.redirectTo = "https://other.example/landing"};
    windows.openHelp(Help::web(home), "");
    clock.advance(1);
    EXPECT_EQ(http.requests.size(), 1u);
    EXPECT_FALSE(windows.helpWindow()->showsOffline());
    EXPECT_TRUE(windows.helpWindow()->page().empty());
    EXPECT_TRUE(desktop.workspace.openedURLs.empty());
}

TEST_F(HelpOnTheClock, TheOfflineTextsAreEscaped) {
    Localization english;
    english.shipped = {"ja", "en"};
    english.preferred = {"en"};
    ScopedLocalization scoped(english);
    // The Japanese text is the key, and its translation carries the characters that HTML would
    // take as markup.
    setStrings({{"ヘルプを読み込めませんでした", "Help <b>could not</b> load & more"}});
    // Without a route the load fails, which brings up the offline page.
    http.routes.clear();
    windows.openHelp(Help::web(home), "");
    clock.advance(1);
    // Reset before the ASSERT, which leaves the test at once on failure and would otherwise carry
    // the replaced strings into later tests. The page has been built by now and keeps its text.
    setStrings({});
    ASSERT_TRUE(windows.helpWindow()->showsOffline());
    // Read as markup, "<b>" would have left the shown text.
    EXPECT_NE(text().find("Help <b>could not</b> load & more"), std::string::npos);
}

// Closing only hides the window, so the pointer stays good. The second call's address and title
// are both ignored: title 一, the first page and a single request remain.
TEST_F(HelpOnTheClock, ASecondOpenBringsBackTheSameWindowAndPage) {
    windows.openHelp(Help::web(home), "一");
    clock.advance(1);
    HelpWindow* first = windows.helpWindow();
    first->close();
    EXPECT_TRUE(first->isHidden());
    windows.openHelp(Help::web("https://example.com/other/"), "二");
    EXPECT_EQ(windows.helpWindow(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), "一");
    EXPECT_EQ(first->page(), prepared);
    EXPECT_EQ(http.requests.size(), 1u);
}

TEST_F(HelpOnTheClock, AResourcePageOpensFromItsFolderOnly) {
    const auto resources = folder.path() / "Resources";
    // The name on disk is the percent-encoded UTF-8 of ヘルプ, three bytes to a letter, while the
    // caller passes the plain name. The page shows without advancing the clock.
    writeFileAtomically(resources / "%E3%83%98%E3%83%AB%E3%83%97.html", "<h1>手元のヘルプ</h1><a href=\"../secret.html\">外</a>");
    writeFileAtomically(folder.path() / "secret.html", "<h1>秘密</h1>");
    windows.openHelp(Help::bundled("ヘルプ"), "");
    ASSERT_NE(windows.helpWindow(), nullptr);
    EXPECT_NE(text().find("手元のヘルプ"), std::string::npos);
    // The link leads to a file that does exist one folder up, so it is its place outside Resources
    // that keeps it from showing, not a failed read.
    click("../secret.html");
    EXPECT_EQ(text().find("秘密"), std::string::npos);
    EXPECT_NE(text().find("手元のヘルプ"), std::string::npos);
    EXPECT_TRUE(desktop.workspace.openedURLs.empty());
}

// The page is looked for before a window is made, so helpWindow() stays null. The log gives the
// plain file name, not the encoded one.
TEST_F(HelpOnTheClock, AMissingResourcePageBeepsAndLogs) {
    windows.openHelp(Help::bundled("ヘルプ"), "");
    EXPECT_EQ(windows.helpWindow(), nullptr);
    EXPECT_EQ(desktop.sound.played, std::vector<std::string>{"beep"});
    ASSERT_FALSE(services.log.lines().empty());
    EXPECT_EQ(services.log.lines().back(), "StandardMenus: ヘルプ.html が Resources にありません");
}

TEST_F(HelpOnTheClock, TheFrameIsKeptAndRestored) {
    platform.defaults->setDictionary(HelpWindow::frameKey, Json{{"x", 40}, {"y", 60}, {"width", 700}, {"height", 500}});
    auto window = windows.makeHelpWindow(prepared, "");
    EXPECT_EQ(window->geometry(), QRect(40, 60, 700, 500));
    window->show();
    window->resize(800, 600);
    // The new size must be stored by the time the window is hidden: the next window is made while
    // this one is still alive, so a save in the destructor would come too late.
    window->hide();
    auto again = windows.makeHelpWindow(prepared, "");
    EXPECT_EQ(again->size(), QSize(800, 600));
    // With no stored frame the window takes its default size.
    platform.defaults->remove(HelpWindow::frameKey);
    EXPECT_EQ(windows.makeHelpWindow(prepared, "")->size(), QSize(760, 680));
}

// Here the temporary folder is itself the resources folder, so the tests put the notes file
// straight into it.
class Notes : public ::testing::Test, public varnok::testing::SimulatedDesktop {
protected:
    Notes() {
        varnok::testing::ensureApplication();
        services.bundle.setResourcesFolder(folder.path());
    }
    StandardWindows windows{StandardWindows::Services::of(platform)};
};

TEST_F(Notes, ReopenedAfterTheFileChangedTheWindowKeepsItsNotes) {
    writeFileAtomically(folder.path() / releaseNotesFile, "# 改定履歴\n## 1.0\n- 最初\n");
    Config config;
    windows.showReleaseNotes(config);
    ReleaseNotesWindow* first = windows.notesWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), "改定履歴");
    EXPECT_EQ(first->size(), QSize(560, 520));
    EXPECT_EQ(first->view().toPlainText().toStdString(), "1.0\n・最初");
    first->close();
    writeFileAtomically(folder.path() / releaseNotesFile, "## 2.0\n");
    windows.showReleaseNotes(config);
    EXPECT_EQ(windows.notesWindow(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->view().lines(), (std::vector<NoteLine>{NoteLine::heading("1.0"), NoteLine::item("最初")}));
}

TEST_F(Notes, TheViewTakesTheConfiguredPaletteInEitherLook) {
    Config config;
    config.palette = Palette{{0x111111, 0xEEEEEE}, {0x222222, 0xDDDDDD}, {0xFAFAFA, 0x101010}};
    auto window = windows.makeReleaseNotesWindow(config);
    EXPECT_EQ(window->view().palette(), *config.palette);
    // No notes file was written, so the view holds the single line that reports the failure.
    EXPECT_EQ(window->view().lines(), std::vector<NoteLine>{NoteLine::lead("改定履歴を読み込めませんでした。")});
}

} // namespace
} // namespace varnok::StandardMenus
