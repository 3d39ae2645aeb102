/*
 * Tests the colours, fonts and looks of the theme. A ColorPair holds a light and a dark colour,
 * and the look in force decides which one is used. A forced look comes before the desktop's own,
 * which is remembered underneath and returns when the force is lifted. These settings are shared
 * by the whole program, so the tests set the look they need and then read palettes, or pixels of
 * open dialogs, to see whether the change arrived.
 */
#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "LookFixture.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFontInfo>
#include <QImage>
#include <QFontMetricsF>
#include <QPalette>

namespace varnok {
namespace {

using ThemeColors = looktest::LookTest;

TEST_F(ThemeColors, HexGivesExactChannelsAndIgnoresTheTopByte) {
    // The channels are the bytes from the left: 0x2C = 44, 0x4A = 74, 0x6B = 107. The colour is
    // opaque unless an alpha is given as second argument.
    const QColor c = hexColor(0x2C4A6B);
    EXPECT_EQ(c.red(), 44);
    EXPECT_EQ(c.green(), 74);
    EXPECT_EQ(c.blue(), 107);
    EXPECT_EQ(c.alpha(), 255);
    EXPECT_EQ(hexColor(0xFF2C4A6B), c);
    // QColor keeps alpha as an integer, so 0.07 does not come back exactly and is compared with a
    // tolerance.
    EXPECT_NEAR(hexColor(0x2C4A6B, 0.07).alphaF(), 0.07, 0.002);
}

struct PairCase {
    const char* name;
    ColorPair pair;
    std::uint32_t light, dark;
};
const PairCase kPairs[] = {
    {"surface", Theme::surface, 0xF1F2F4, 0x2A2E33},
    {"ground", Theme::ground, 0xFFFFFF, 0x1F2226},
    {"ink", Theme::ink, 0x1D2329, 0xE8EAED},
    {"accent", Theme::accent, 0x2C4A6B, 0x9DB8D3},
    {"stopSoft", Theme::stopSoft, 0xF7E5E5, 0xE59292},
};

TEST_F(ThemeColors, EachPairResolvesToItsSideOfTheLook) {
    for (const PairCase& c : kPairs) {
        SCOPED_TRACE(c.name);
        // rgb() sets the top byte to full alpha, which the table's values do not carry, so it is
        // masked off before comparing.
        EXPECT_EQ(c.pair.resolve(Look::light).rgb() & 0xFFFFFF, c.light);
        EXPECT_EQ(c.pair.resolve(Look::dark).rgb() & 0xFFFFFF, c.dark);
    }
    EXPECT_EQ(Theme::ground, Theme::groundNS);
}

TEST_F(ThemeColors, ForcingTheLookSwitchesWindowsAndLabelsAtOnce) {
    ThemeLabel label("テスト", UIType::body(), Theme::sub);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), hexColor(0x5D6670));

    // No events are processed between the change and the checks: the palettes of the application
    // and of an existing label must be new when force() returns.
    Theme::force(Look::dark);
    EXPECT_EQ(Theme::look(), Look::dark);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), hexColor(0x1F2226));
    EXPECT_EQ(label.palette().color(QPalette::WindowText), hexColor(0xA7AFB8));
    EXPECT_EQ(Theme::surface.now(), hexColor(0x2A2E33));

    Theme::force(Look::light);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), hexColor(0xFFFFFF));
    EXPECT_EQ(label.palette().color(QPalette::WindowText), hexColor(0x5D6670));
}

TEST_F(ThemeColors, FollowingTheSystemTracksTheDesktopSetting) {
    // No value means that nothing is forced, and the look is then the desktop's.
    Theme::force(std::nullopt);
    Theme::setSystemLook(Look::dark);
    EXPECT_EQ(Theme::look(), Look::dark);
    Theme::force(Look::light);   // the user's choice wins
    EXPECT_EQ(Theme::look(), Look::light);
    Theme::force(std::nullopt);
    // The desktop's dark setting was kept while light was forced, so lifting the force brings it
    // back without setting it again.
    EXPECT_EQ(Theme::look(), Look::dark);
}

// The tray sits on the desktop's panel: its ink follows the desktop, never the program's forced look.
TEST_F(ThemeColors, TheDesktopsInkFollowsTheDesktopWhateverIsForced) {
    int changes = 0;
    const Subscription watch = Theme::onDesktopChange([&] { ++changes; });
    Theme::force(Look::dark);
    // Still the light look's ink, although the program is forced to dark. Forcing must not notify
    // the desktop's watchers either.
    EXPECT_EQ(Theme::desktopInk(), hexColor(0x1D2329));
    EXPECT_EQ(changes, 0);

    Theme::setSystemLook(Look::dark);
    EXPECT_EQ(changes, 1);
    Theme::force(Look::light);
    // The reverse case: the desktop is dark and the program light, and the ink is the pale one
    // that belongs to the dark desktop.
    EXPECT_EQ(Theme::desktopInk(), hexColor(0xE8EAED));
    Theme::setSystemLook(Look::dark);   // the same again is no change
    EXPECT_EQ(changes, 1);
}

TEST_F(ThemeColors, SystemIsLightUnderTheOffscreenPlatform) {
    ASSERT_EQ(QGuiApplication::platformName(), "offscreen");
    // Set to dark beforehand, so that the light result can come only from watchSystem() and not
    // from a value left over.
    Theme::setSystemLook(Look::dark);
    Theme::watchSystem();
    EXPECT_EQ(Theme::systemLook(), Look::light);
}

struct TypeCase {
    const char* name;
    QFont font;
    int pixels;
    bool heavy;
};

TEST_F(ThemeColors, TypeStylesHaveTheirPixelSizesAndWeights) {
    const TypeCase cases[] = {
        {"title", UIType::title(), 20, true},   {"heading", UIType::heading(), 16, true},
        {"body", UIType::body(), 14, false},    {"bodyBold", UIType::bodyBold(), 14, true},
        {"note", UIType::note(), 13, false},    {"badge", UIType::badge(), 13, true},
        {"key", UIType::key(), 13, true},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.font.pixelSize(), c.pixels);
        EXPECT_EQ(c.font.weight() > QFont::Normal, c.heavy);
        // rfind with position 0 tests for a prefix. QFontInfo reports the font actually found, not
        // the one asked for, so this fails where the family is not installed and another took its
        // place.
        EXPECT_EQ(QFontInfo(c.font).family().toStdString().rfind("Noto Sans CJK JP", 0), 0u);
    }
}

TEST_F(ThemeColors, DigitsKeepTheirWidth) {
    const QFontMetricsF fm(UIType::monoDigits(UIType::body()));
    // 1 is narrow in many fonts, so equal widths for 1111 and 8888 show that changing numbers will
    // not shift the text around them.
    EXPECT_DOUBLE_EQ(fm.horizontalAdvance("1111"), fm.horizontalAdvance("8888"));
}

// Qt's own dialogs (the colour and the file dialog) open in the shown look, over a window of the
// program as without one, and follow a change of the look while open.
TEST_F(ThemeColors, QtsOwnDialogsTakeTheShownLook) {
    QWidget window;
    window.show();
    // Dark comes twice, so it is also reached from light after earlier dialogs have been opened
    // and closed.
    for (Look look : {Look::dark, Look::light, Look::dark}) {
        Theme::force(look);
        const QColor ground = Theme::ground.resolve(look);
        QColorDialog colour(Qt::red, &window);
        QFileDialog files(&window);
        // Only Qt's own file dialog has a palette and pixels that the test can read.
        files.setOption(QFileDialog::DontUseNativeDialog);
        QColorDialog alone(Qt::red);
        for (QDialog* d : {static_cast<QDialog*>(&colour), static_cast<QDialog*>(&files), static_cast<QDialog*>(&alone)}) {
            d->show();
            QApplication::processEvents();
            const QImage picture = d->grab().toImage();
            // The pictures are written only when this variable names a folder; an ordinary run
            // saves nothing.
            if (const char* out = std::getenv("VARNOK_DIALOG_PICTURES"))
                picture.save(QString("%1/%2-%3.png").arg(out, d->metaObject()->className(), look == Look::dark ? "dark" : "light"));
            EXPECT_EQ(d->palette().color(QPalette::Window), ground) << d->metaObject()->className();
            // The sample lies 2 pixels from the left edge at half height. The palette alone would
            // not show that the dialog paints with that colour.
            EXPECT_EQ(picture.pixelColor(2, picture.height() / 2).rgb(), ground.rgb()) << d->metaObject()->className();
            d->hide();
        }
    }
    {
        // Here the dialog is already open when the look changes, unlike above, where each dialog
        // is made after the change.
        Theme::force(Look::light);
        QColorDialog open(Qt::red, &window);
        open.show();
        Theme::force(Look::dark);
        QApplication::processEvents();
        EXPECT_EQ(open.palette().color(QPalette::Window), Theme::ground.resolve(Look::dark));
    }
    Theme::force(std::nullopt);
}

} // namespace
} // namespace varnok

#include "app/views/main/FollowAppearance.h"

namespace varnok {
namespace {

TEST(FollowAppearanceTest, EachSettingForcesItsLook) {
    // These cases are settled while compiling. No forced appearance gives no forced look, which
    // leaves the choice to the desktop.
    static_assert(!lookFor(std::nullopt).has_value());
    static_assert(lookFor(Appearance::dark) == Look::dark);
    static_assert(lookFor(Appearance::light) == Look::light);
    EXPECT_FALSE(lookFor(forcedAppearance(Appearance::system)).has_value());
}

} // namespace
} // namespace varnok
