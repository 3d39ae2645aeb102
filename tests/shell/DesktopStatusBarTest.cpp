/*
 * Checks that the tray always gets a visible icon, that it is redrawn only when the panel's ink
 * really changes, and that an item may outlive its bar. Most of this works through a drawing
 * function handed to the bar, which returns a null icon and so forces the bar's own mark. The last
 * test uses the real symbol font if the machine has it.
 */
#include "platform/qt/DesktopStatusBar.h"

#include "app/shell/StatusImage.h"
#include "look/MaterialSymbols.h"
#include "platform/linux/DesktopBundleInfo.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace varnok {
namespace {

// Pixmaps and icons need a running QApplication. It keeps a reference to argc and uses argv for
// its whole life, so both are declared before it and destroyed after it.
class DesktopStatusBarTest : public ::testing::Test {
protected:
    int argc = 1;
    char name[12] = "shell_tests";
    char* argv[2] = {name, nullptr};
    QApplication app{argc, argv};
};

TEST_F(DesktopStatusBarTest, NeverShowsANullIcon) {
    // Two ways to have no picture: a function that returns a null icon, and no function at all.
    platform::DesktopStatusBar withoutFont([](const platform::StatusIcon&, const QColor&) { return QIcon(); });
    for (bool dimmed : {false, true}) EXPECT_FALSE(withoutFont.iconFor({"pause", dimmed}).isNull());
    platform::DesktopStatusBar bare;
    EXPECT_FALSE(bare.iconFor({"warning", false}).isNull());
}

// A tray tints nothing: the icon is drawn in the panel's ink, and again when that changes.
TEST_F(DesktopStatusBarTest, DrawsTheIconInThePanelsInkAndAgainWhenItChanges) {
    std::vector<std::pair<platform::StatusIcon, QRgb>> drawn;
    platform::DesktopStatusBar bar([&](const platform::StatusIcon& icon, const QColor& ink) {
        drawn.emplace_back(icon, ink.rgb());
        return QIcon();
    });
    auto item = bar.makeItem();
    // The item has no icon yet, so this ink change draws nothing. Setting the icon draws once, the
    // new ink draws again, and the repeated ink adds nothing: two in all.
    bar.setInk(QColor(QRgb(0xE8EAED)));
    item->setIcon({"pause", true});
    bar.setInk(QColor(QRgb(0x1D2329)));
    bar.setInk(QColor(QRgb(0x1D2329)));
    ASSERT_EQ(drawn.size(), 2u);
    // The expected value goes through QColor because rgb() reports full opacity: 0xE8EAED comes
    // back as 0xFFE8EAED.
    EXPECT_EQ(drawn[0].second, QColor(QRgb(0xE8EAED)).rgb());
    EXPECT_EQ(drawn[1].first, (platform::StatusIcon{"pause", true}));
    EXPECT_EQ(drawn[1].second, QColor(QRgb(0x1D2329)).rgb());

    // Without the font the mark takes the ink too.
    const QImage mark = bar.iconFor({"pause", false}).pixmap(22, 22).toImage();
    EXPECT_EQ(mark.pixelColor(11, 11).rgb(), QColor(QRgb(0x1D2329)).rgb());

    item.reset();
    bar.setInk(Qt::white);
    EXPECT_EQ(drawn.size(), 3u);   // the mark above asked once more; the gone item asks nothing
}

TEST_F(DesktopStatusBarTest, AnItemOutlivingItsBarDrawsNoMore) {
    auto bar = std::make_unique<platform::DesktopStatusBar>();
    auto item = bar->makeItem();
    bar.reset();
    // There is nothing to compare here: the test is that neither this call nor the item's end
    // touches the destroyed bar.
    item->setIcon({"warning", false});
    item.reset();
}

TEST_F(DesktopStatusBarTest, SymbolImageIsTwoPointsLargerOrMissingWithTheFont) {
    MaterialSymbols::registerFont(MaterialSymbols::fontFolders(*std::make_unique<platform::DesktopBundleInfo>()));
    auto image = StatusImage::symbolImage("keyboard_command_key", 17);
    // The font may not be installed, so both outcomes are checked. Without it the tray icon is
    // null, which is the case the bar's own mark covers.
    if (!MaterialSymbols::font(17)) {
        EXPECT_FALSE(image);
        EXPECT_TRUE(StatusImage::trayIcon({"pause", true}, Qt::black).isNull());
        return;
    }
    ASSERT_TRUE(image);
    // 17 points plus two gives 19.
    EXPECT_EQ(image->size(), QSize(19, 19));
    EXPECT_FALSE(StatusImage::trayIcon({"pause", true}, Qt::black).isNull());
}

} // namespace
} // namespace varnok
