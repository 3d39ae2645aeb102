/*
 * Runs a MacroToast on a VirtualClock, so its display time is measured by advancing the clock
 * instead of waiting. Each test builds its own clock and toast, calls show with the text first and
 * the title second, then reads the toast's state or its panel widget. The panel is null until the
 * first show, and a later notice reuses it. Size and place are checked against the primary
 * screen's available area, and the last test saves a picture of the panel.
 */
#include "base/L10n.h"
#include "base/VirtualClock.h"
#include "look/LookFixture.h"
#include "macro/views/MacroToast.h"

#include <QScreen>

namespace varnok {
namespace {

using Toasts = looktest::LookTest;

TEST_F(Toasts, ShowsTitleAndTextForThreeAndAHalfSeconds) {
    VirtualClock clock;
    MacroToast toast(clock);
    EXPECT_EQ(toast.panel(), nullptr);
    toast.show("もとどおり動きます", "再開しました");
    EXPECT_TRUE(toast.shown());
    EXPECT_EQ(toast.title(), "再開しました");
    EXPECT_EQ(toast.text(), "もとどおり動きます");
    clock.advance(3.4);
    EXPECT_TRUE(toast.shown());
    clock.advance(0.1);
    EXPECT_FALSE(toast.shown());
}

TEST_F(Toasts, ASecondNoticeReplacesTheFirstAndGetsItsOwnTime) {
    VirtualClock clock;
    MacroToast toast(clock);
    toast.show("一つ目", "A");
    QWidget* panel = toast.panel();
    clock.advance(2);
    toast.show("二つ目", "B");
    EXPECT_EQ(toast.panel(), panel);   // one panel, reused
    EXPECT_EQ(toast.text(), "二つ目");
    // The second notice came at 2 s, so this is 3 s into its own time; a timer left over from the
    // first would have hidden the panel at 3.5 s.
    clock.advance(3);                  // 5 s after the first call
    EXPECT_TRUE(toast.shown());
    clock.advance(0.5);
    EXPECT_FALSE(toast.shown());
    toast.show("三つ目", "C");
    EXPECT_TRUE(toast.shown());
}

TEST_F(Toasts, LongTextWrapsTallerAndKeepsItsCornerPlace) {
    VirtualClock clock;
    MacroToast toast(clock);
    toast.show("短い", "題");
    const int shortHeight = toast.panel()->height();
    std::string longText;
    for (int i = 0; i < 12; ++i) longText += "とても長いお知らせの本文です。";
    toast.show(longText, "題");
    QWidget& panel = *toast.panel();
    EXPECT_EQ(panel.width(), 320);
    EXPECT_GT(panel.height(), shortHeight + 30);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // QRect::right() is left + width - 1 on both sides, so the difference is exactly the 16 pixel
    // margin.
    EXPECT_EQ(panel.geometry().right(), area.right() - 16);
    EXPECT_EQ(panel.geometry().top(), area.top() + 16);
}

TEST_F(Toasts, NeverTakesFocusOrClicks) {
    VirtualClock clock;
    MacroToast toast(clock);
    toast.show("本文", "題");
    QWidget& panel = *toast.panel();
    EXPECT_TRUE(panel.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(panel.windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(panel.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_NE(QApplication::activeWindow(), &panel);
}

TEST_F(Toasts, ToastDraws) {
    VirtualClock clock;
    MacroToast toast(clock);
    toast.show(L("%@を止めています", L("すべての機能")), L("一時停止しました"));
    const QImage image = toast.panel()->grab().toImage();
    ASSERT_TRUE(image.save(QString::fromStdString((looktest::pictureFolder() / "toast.png").string())));
    EXPECT_GE(looktest::colourCount(image), 4);
}

} // namespace
} // namespace varnok
