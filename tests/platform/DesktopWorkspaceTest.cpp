// A Linux desktop opens files and web addresses with its default applications, through Qt, as URLs.

#include "platform/desktop/DesktopWorkspace.h"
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
    static int argc = 1;
    static char name[] = "platform_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);   // kept for the process
    UrlCatcher catcher;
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
    for (const char* scheme : {"https", "file"}) QDesktopServices::unsetUrlHandler(scheme);
}

} // namespace
} // namespace varnok::platform

#include "DesktopWorkspaceTest.moc"
