#include "platform/desktop/DesktopStatusBar.h"

#include "app/shell/StatusImage.h"
#include "look/MaterialSymbols.h"
#include "platform/desktop/DesktopBundleInfo.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace varnok {
namespace {

class DesktopStatusBarTest : public ::testing::Test {
protected:
    int argc = 1;
    char name[12] = "shell_tests";
    char* argv[2] = {name, nullptr};
    QApplication app{argc, argv};
};

TEST_F(DesktopStatusBarTest, NeverShowsANullIcon) {
    platform::DesktopStatusBar withoutFont([](const platform::StatusIcon&) { return QIcon(); });
    for (bool dimmed : {false, true}) EXPECT_FALSE(withoutFont.iconFor({"pause", dimmed}).isNull());
    platform::DesktopStatusBar bare;
    EXPECT_FALSE(bare.iconFor({"warning", false}).isNull());
}

TEST_F(DesktopStatusBarTest, SymbolImageIsTwoPointsLargerOrMissingWithTheFont) {
    MaterialSymbols::registerFont(MaterialSymbols::fontFolders(*std::make_unique<platform::DesktopBundleInfo>()));
    auto image = StatusImage::symbolImage("keyboard_command_key", 17);
    if (!MaterialSymbols::font(17)) {
        EXPECT_FALSE(image);
        EXPECT_TRUE(StatusImage::trayIcon({"pause", true}, Qt::black).isNull());
        return;
    }
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(19, 19));
    EXPECT_FALSE(StatusImage::trayIcon({"pause", true}, Qt::black).isNull());
}

} // namespace
} // namespace varnok
