/*
 * Sends made-up mouse events to a shown TestWindow and checks its count of left presses, both in
 * the object and in the file it was given.
 */
#include "base/Files.h"
#include "support/OffscreenApplication.h"
#include "support/TempFolder.h"
#include "window/views/TestWindow.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace varnok::testing {
namespace {

TEST(TestWindowTest, CountsEachLeftPressOnce) {
    ensureApplication();
    TempFolder root("varnok-testwindow");
    const auto file = root.path() / "count";
    TestWindow helper(file);
    // The count is written on construction, so the file can be read before the first click.
    EXPECT_EQ(readFile(file), "0");
    helper.window()->show();
    // The native window exists only once the widget is shown, and the clicks are sent to it.
    ASSERT_NE(helper.window()->windowHandle(), nullptr);
    EXPECT_EQ(helper.window()->size(), QSize(520, 340));
    EXPECT_TRUE(helper.window()->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(helper.window()->windowFlags() & Qt::WindowCloseButtonHint);

    auto click = [&](Qt::MouseButton button) {
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, QPointF(20, 20), helper.window()->mapToGlobal(QPointF(20, 20)), button,
                          type == QEvent::MouseButtonPress ? button : Qt::NoButton, Qt::NoModifier);
            // Sending to the QWindow instead of the widget takes the path through Qt that real
            // input takes, where one press could be counted twice.
            QCoreApplication::sendEvent(helper.window()->windowHandle(), &e);
        }
    };
    for (int i = 0; i < 3; ++i) click(Qt::LeftButton);
    // The right click must leave the count at 3.
    click(Qt::RightButton);
    EXPECT_EQ(readFile(file), "3");
    EXPECT_EQ(helper.count(), 3);
}

} // namespace
} // namespace varnok::testing
