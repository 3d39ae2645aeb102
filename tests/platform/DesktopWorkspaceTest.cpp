// A Linux desktop opens pages, files and folders with its default applications, through Qt, as URLs.

#include "platform/qt/DesktopWorkspace.h"
#include "platform/virtual/VirtualWorkspace.h"
#include "base/VirtualClock.h"

#include <QDesktopServices>
#include <QApplication>
#include <QObject>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

// Qt finds a URL handler's method by its name at run time, so the catcher must be a QObject with
// open declared as a slot. Q_OBJECT inside a .cpp file is also why the .moc is included at the
// end.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    std::vector<std::string> seen;
public slots:
    void open(const QUrl& url) { seen.push_back(url.toString(QUrl::FullyEncoded).toStdString()); }
};

namespace varnok::platform {
namespace {

TEST(DesktopWorkspace, OpensURLsThroughTheDesktopAndTheRestOnTheSimulatedSide) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // QApplication keeps references to argc and argv for as long as it lives, which is longer than
    // this test, so they are static.
    static int argc = 1;
    static char name[] = "platform_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);   // kept for the process
    UrlCatcher catcher;
    // With these handlers set, Qt hands https and file URLs to the catcher instead of starting a
    // browser or file manager.
    for (const char* scheme : {"https", "file"}) QDesktopServices::setUrlHandler(scheme, &catcher, "open");

    VirtualClock clock;
    VirtualWorkspace simulated(clock, "app.varnok.Varnok");
    DesktopWorkspace workspace(simulated);
    EXPECT_TRUE(workspace.openURL("https://example.com/a?b=1"));
    EXPECT_TRUE(workspace.openURL("file:///home/u/%E8%B3%87%E6%96%99"));
    EXPECT_FALSE(workspace.openURL("no scheme at all"));
    EXPECT_EQ(catcher.seen, (std::vector<std::string>{"https://example.com/a?b=1", "file:///home/u/%E8%B3%87%E6%96%99"}));
    EXPECT_TRUE(simulated.openedURLs.empty());
    EXPECT_EQ(workspace.frontmostApplication(), simulated.frontmostApplication());
    // The handlers are global to the process and point at the local catcher, so they must go
    // before it does.
    for (const char* scheme : {"https", "file"}) QDesktopServices::unsetUrlHandler(scheme);
}

TEST(DesktopWorkspace, PagesFilesAndFoldersOpenWithTheDesktopsDefaults) {
    VirtualClock clock;
    VirtualWorkspace simulated(clock, "app.varnok.Varnok");
    std::vector<std::string> heard;
    simulated.onOpenedURL = [&](const std::string& url) { heard.push_back(url); };
    std::vector<std::string> opened;
    // This opener accepts whatever it is given, so the two refusals below come from the workspace
    // itself, and neither URL reaches the opened list.
    DesktopWorkspace ws(simulated, [&](const QUrl& url) {
        opened.push_back(url.toString(QUrl::FullyEncoded).toStdString());
        return true;
    });
    EXPECT_TRUE(ws.openURL("https://example.com/a b?q=1"));
    EXPECT_TRUE(ws.openURL("/home/u/書類/メモ.txt"));
    EXPECT_FALSE(ws.openURL("example.com")) << "no scheme: nothing opens";
    EXPECT_FALSE(ws.openURL("x-apple.systempreferences:com.apple.preference.security")) << "the Mac's own";
    EXPECT_TRUE(ws.openURL("file:///tmp/"));
    // The opener gets encoded URLs: the space becomes %20, and the bare absolute path becomes a
    // file URL with its UTF-8 bytes escaped, 書 as %E6%9B%B8.
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/a%20b?q=1",
                                                "file:///home/u/%E6%9B%B8%E9%A1%9E/%E3%83%A1%E3%83%A2.txt", "file:///tmp/"}));
    // Listeners get the caller's own string, not the encoded URL.
    EXPECT_EQ(heard, (std::vector<std::string>{"https://example.com/a b?q=1", "/home/u/書類/メモ.txt", "file:///tmp/"}))
        << "the simulated desktop hears of each that opened";
    EXPECT_EQ(ws.ownBundleID, "app.varnok.Varnok");
    EXPECT_EQ(ws.frontmostBundleID(), simulated.frontmostBundleID());
}

} // namespace
} // namespace varnok::platform

#include "DesktopWorkspaceTest.moc"
