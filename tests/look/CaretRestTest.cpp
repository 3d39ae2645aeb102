/*
 * Checks that resting the caret stops the application-wide cursor blink, and that either a key
 * event or the end of the CaretRest object restores the earlier rate.
 */
#include "look/CaretRest.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace varnok {
namespace {

TEST(CaretRest, theCaretRestsAndBlinksAgainOnInputAndTheDesktopRateComesBack) {
    const int desktop = QApplication::cursorFlashTime();
    // With a rate of 0 a resting caret could not be told from a blinking one.
    ASSERT_GT(desktop, 0);
    {
        CaretRest caret;
        EXPECT_FALSE(caret.resting());
        caret.rest();   // what its timer does restMs after the last input
        EXPECT_TRUE(caret.resting());
        EXPECT_EQ(QApplication::cursorFlashTime(), 0);

        QWidget field;
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
        QApplication::sendEvent(&field, &key);
        EXPECT_FALSE(caret.resting());
        EXPECT_EQ(QApplication::cursorFlashTime(), desktop);
        // Rests again so that the object is destroyed while resting.
        caret.rest();
    }
    EXPECT_EQ(QApplication::cursorFlashTime(), desktop);
}

} // namespace
} // namespace varnok
