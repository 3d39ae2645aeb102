#include "base/VirtualClock.h"
#include "platform/desktop/DesktopWorkspace.h"

#include <gtest/gtest.h>

namespace varnok::platform {
namespace {

TEST(DesktopWorkspace, PagesFilesAndFoldersOpenWithTheDesktopsDefaults) {
    VirtualClock clock;
    VirtualWorkspace simulated(clock, "app.varnok.Varnok");
    std::vector<std::string> opened;
    DesktopWorkspace ws(simulated, [&](const QUrl& url) {
        opened.push_back(url.toString(QUrl::FullyEncoded).toStdString());
        return true;
    });
    EXPECT_TRUE(ws.openURL("https://example.com/a b?q=1"));
    EXPECT_TRUE(ws.openURL("/home/u/書類/メモ.txt"));
    EXPECT_FALSE(ws.openURL("example.com")) << "no scheme: nothing opens";
    EXPECT_FALSE(ws.openURL("x-apple.systempreferences:com.apple.preference.security")) << "the Mac's own";
    EXPECT_TRUE(ws.openURL("file:///tmp/"));
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/a%20b?q=1",
                                                "file:///home/u/%E6%9B%B8%E9%A1%9E/%E3%83%A1%E3%83%A2.txt", "file:///tmp/"}));
    EXPECT_EQ(simulated.openedURLs.size(), 5u) << "the simulated desktop hears of each";
    EXPECT_EQ(ws.ownBundleID, "app.varnok.Varnok");
    EXPECT_EQ(ws.frontmostBundleID(), simulated.frontmostBundleID());
}

} // namespace
} // namespace varnok::platform
