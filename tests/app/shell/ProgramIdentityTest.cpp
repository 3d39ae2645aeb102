// The program's windows carry its name and its icon: the desktop names them by the
// application name, matches them to varnok.desktop, and shows the icon in its task list. Under a real
// window manager: tests/desktop/WindowsTest.cpp.

#include "app/shell/AppProcess.h"
#include "app/shell/StatusImage.h"
#include "look/MaterialSymbols.h"

#include <QApplication>
#include <QColor>
#include <QIcon>
#include <QImage>

#include <gtest/gtest.h>

namespace varnok {
namespace {

class ProgramIdentityTest : public ::testing::Test {
protected:
    int argc = 1;
    char name[12] = "shell_tests";
    char* argv[2] = {name, nullptr};
    QApplication app{argc, argv};
};

TEST_F(ProgramIdentityTest, TheApplicationIsNamedForTheDesktop) {
    AppProcess::identify("Varnok");
    EXPECT_EQ(QCoreApplication::applicationName(), "Varnok");
    EXPECT_EQ(QGuiApplication::desktopFileName(), "varnok");   // varnok.desktop, the entry it writes
}

TEST_F(ProgramIdentityTest, TheProgramsIconIsTheAccentTileAtTheSizesDesktopsAsk) {
    MaterialSymbols::registerFont(std::vector<std::filesystem::path>{MaterialSymbols::builtFontFolder()});
    const QIcon icon = StatusImage::programIcon();
    ASSERT_FALSE(icon.isNull());
    for (int side : {16, 24, 32, 48, 64, 128, 256}) EXPECT_TRUE(icon.availableSizes().contains(QSize(side, side))) << side;
    const QImage big = icon.pixmap(QSize(256, 256)).toImage();
    EXPECT_EQ(big.pixelColor(40, 128), QColor(0x2C, 0x4A, 0x6B));   // the tile, left of the glyph
    EXPECT_EQ(big.pixelColor(2, 2).alpha(), 0);                     // rounded corners
    // The glyph: some white in the middle.
    int white = 0;
    for (int y = 64; y < 192; ++y)
        for (int x = 64; x < 192; ++x)
            if (big.pixelColor(x, y).lightness() > 240) ++white;
    EXPECT_GT(white, 500);
}

} // namespace
} // namespace varnok
