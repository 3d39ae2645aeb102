// The help window over Qt Network against a server of the test's own on 127.0.0.1.

#include "base/Json.h"
#include "platform/qt/DesktopHttp.h"
#include "standard-menus/views/StandardWindows.h"
#include "support/LocalHttpServer.h"
#include "support/OffscreenApplication.h"
#include "support/SimulatedDesktop.h"

#include <gtest/gtest.h>

namespace varnok::StandardMenus {
namespace {

// Puts the real HTTP client into the otherwise simulated platform, with a local server behind it,
// so pages truly load while opened URLs are only recorded. Since loading is asynchronous, open()
// and click() run the event loop until the window has finished.
class HelpOverHttp : public ::testing::Test, public varnok::testing::SimulatedDesktop {
protected:
    HelpOverHttp() {
        varnok::testing::ensureApplication();
        server = std::make_unique<varnok::testing::LocalHttpServer>();
        http = std::make_unique<platform::DesktopHttp>();
        // Has to happen before the windows are built below, because they take their services from
        // the platform at that moment.
        platform.http = http.get();
        // The home is served under ?app=1 because the window adds that item to its home address.
        // The keys page has none, as a link is requested the way it is written.
        server->routes["/help/?app=1"] = {200, "<h1>目次</h1>"};
        server->routes["/help/keys/"] = {200, "<h1>キーのページ</h1>"};
        windows = std::make_unique<StandardWindows>(StandardWindows::Services::of(platform));
    }
    // The windows load through the client and from the server, so they go before both.
    ~HelpOverHttp() override { windows.reset(); }

    HelpWindow& open(const std::string& url) {
        windows->openHelp(Help::web(url), "Varnokヘルプ");
        HelpWindow& window = *windows->helpWindow();
        EXPECT_TRUE(varnok::testing::spinUntil([&] { return !window.loading(); }));
        return window;
    }
    bool shows(HelpWindow& window, const std::string& text) {
        return window.browser().toPlainText().toStdString().find(text) != std::string::npos;
    }
    void click(HelpWindow& window, const std::string& link) {
        // Emits the browser's signal directly in place of a mouse click. When the link goes to the
        // browser no load begins, and the wait ends at once.
        Q_EMIT window.browser().anchorClicked(QUrl(QString::fromStdString(link)));
        EXPECT_TRUE(varnok::testing::spinUntil([&] { return !window.loading(); }));
    }

    std::unique_ptr<varnok::testing::LocalHttpServer> server;
    std::unique_ptr<platform::DesktopHttp> http;
    std::unique_ptr<StandardWindows> windows;
};

TEST_F(HelpOverHttp, TheHomeAndItsPagesLoadInTheWindowAndOthersGoToTheBrowser) {
    HelpWindow& window = open(server->url("/help/"));
    ASSERT_EQ(server->requests, std::vector<std::string>{"/help/?app=1"});
    EXPECT_TRUE(shows(window, "目次"));
    click(window, "keys/");
    EXPECT_EQ(server->requests.back(), "/help/keys/");
    EXPECT_TRUE(shows(window, "キーのページ"));
    // The link is resolved against the current page: from /help/keys/ two steps up lead to the
    // root, hence /contact/. app=1 is dropped on the way out and type=bug is kept.
    click(window, "../../contact/?app=1&type=bug");
    EXPECT_EQ(desktop.workspace.openedURLs, std::vector<std::string>{server->url("/contact/?type=bug")});
    EXPECT_EQ(server->requests.size(), 2u);
}

TEST_F(HelpOverHttp, ARedirectToAnotherHostIsStoppedAndOpensNothing) {
    // Only the target is named, and the other fields of the route keep their defaults. The
    // .invalid domain never resolves, so the test cannot reach a real host.
    server->routes["/help/?app=1"] = {.location = "http://other.invalid/landing"};
    HelpWindow& window = open(server->url("/help/"));
    EXPECT_EQ(server->requests.size(), 1u);
    // A stopped redirect is not a failed load: the window stays without a page and does not show
    // the offline one.
    EXPECT_FALSE(window.showsOffline());
    EXPECT_TRUE(window.page().empty());
    EXPECT_TRUE(desktop.workspace.openedURLs.empty());
}

TEST_F(HelpOverHttp, ARedirectInsideTheHelpIsFollowed) {
    server->routes["/help/?app=1"] = {.location = "/help/keys/"};
    HelpWindow& window = open(server->url("/help/"));
    EXPECT_TRUE(shows(window, "キーのページ"));
    // After a redirect the window reports the address it ended at, not the one it asked for.
    EXPECT_EQ(window.page(), server->url("/help/keys/"));
}

TEST_F(HelpOverHttp, ARefusedPortShowsTheOfflinePageWhoseButtonOpensTheHome) {
    const std::string home = "http://127.0.0.1:" + std::to_string(varnok::testing::LocalHttpServer::refusedPort()) + "/help/";
    HelpWindow& window = open(home);
    ASSERT_TRUE(window.showsOffline());
    EXPECT_TRUE(shows(window, "ブラウザで開く"));
    click(window, "standardmenus-open:open");
    // The browser gets the home as it was given to openHelp, without the app=1 that the window
    // requests.
    EXPECT_EQ(desktop.workspace.openedURLs, std::vector<std::string>{home});
}

TEST_F(HelpOverHttp, ASecondOpenWithAnotherPageBringsBackTheSameWindowAndPage) {
    HelpWindow& window = open(server->url("/help/"));
    window.close();
    // While a help window exists, openHelp shows it again and leaves the new address and title
    // aside. The request count of one below proves that nothing was loaded a second time.
    windows->openHelp(Help::web(server->url("/help/keys/")), "別");
    EXPECT_EQ(windows->helpWindow(), &window);
    EXPECT_FALSE(window.loading());
    EXPECT_EQ(window.page(), server->url("/help/?app=1"));
    EXPECT_TRUE(shows(window, "目次"));
    EXPECT_EQ(server->requests.size(), 1u);
}

TEST_F(HelpOverHttp, TheFrameComesBackInANewWindow) {
    HelpWindow& window = open(server->url("/help/"));
    window.setGeometry(30, 50, 640, 480);
    // Closing is what has to store the frame, since the defaults are read right after it.
    window.close();
    const auto stored = platform.defaults->dictionary(HelpWindow::frameKey);
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, (Json{{"x", 30}, {"y", 50}, {"width", 640}, {"height", 480}}));
    // Made directly, because openHelp would bring back the existing window and its frame would
    // prove nothing.
    auto again = windows->makeHelpWindow(server->url("/help/?app=1"), "");
    EXPECT_EQ(again->geometry(), QRect(30, 50, 640, 480));
    // Lets the load finish before the window is destroyed. The page itself does not matter here,
    // so the result is not checked.
    varnok::testing::spinUntil([&] { return !again->loading(); });
}

} // namespace
} // namespace varnok::StandardMenus
