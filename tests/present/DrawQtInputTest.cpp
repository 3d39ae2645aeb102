/*
 * Sends Qt mouse, tablet and key events straight to the drawing's widgets, past the simulated
 * desktop, and reads the result from the session's document. This covers the translation from Qt's
 * coordinates, pressure and modifiers that the desktop's own events do not pass through. A last
 * test checks the key translation by itself.
 */
#include "DrawFixture.h"

#include "present/views/DrawTextField.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabletEvent>

namespace varnok {
namespace {

// Input as a Linux desktop delivers it: Qt's own events on the panels and canvases.
class DrawQtInputTest : public testing::DrawFixture {
protected:
    // The held buttons describe the state after the event, so a release carries none.
    void mouse(QWidget* w, QEvent::Type type, QPointF at, Qt::KeyboardModifiers mods = {}) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, held, mods);
        QApplication::sendEvent(w, &e);
    }
    // Returns whether the key was used; a widget that ignores it leaves the event unaccepted.
    bool press(QWidget* w, int key, Qt::KeyboardModifiers mods = {}, const QString& text = {}) {
        QKeyEvent e(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(w, &e);
        return e.isAccepted();
    }
};

TEST_F(DrawQtInputTest, MouseOnTheCanvasDrawsInDocumentPoints) {
    owner().begin();
    DrawCanvasView* canvas = owner().overlay()->canvases()[0];
    mouse(canvas, QEvent::MouseButtonPress, {100, 200});
    mouse(canvas, QEvent::MouseMove, {150, 200});
    mouse(canvas, QEvent::MouseButtonRelease, {200, 200});
    ASSERT_EQ(owner().strokeCount(), 1);
    const auto& s = owner().overlay()->doc().strokes[0];
    // The screen is 900 high, so 200 from the top is 700 from the bottom.
    EXPECT_EQ(s.points.front(), (DrawPoint{100, 700}));   // y flipped once, upwards
    EXPECT_EQ(s.points.back(), (DrawPoint{200, 700}));
}

TEST_F(DrawQtInputTest, TabletPressure) {
    settings.draw.pressure = true;
    owner().begin();
    DrawCanvasView* canvas = owner().overlay()->canvases()[0];
    auto tablet = [&](QEvent::Type t, QPointF at, qreal pressure) {
        QTabletEvent e(t, QPointingDevice::primaryPointingDevice(), at, canvas->mapToGlobal(at), pressure, 0, 0, 0,
                       0, 0, {}, Qt::LeftButton, t == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton);
        QApplication::sendEvent(canvas, &e);
    };
    tablet(QEvent::TabletPress, {100, 100}, 0.1);
    tablet(QEvent::TabletMove, {140, 100}, 0.5);
    tablet(QEvent::TabletRelease, {180, 100}, 0.5);
    ASSERT_EQ(owner().strokeCount(), 1);
    // Pressure 0.1 falls to the least factor, 0.3 × 4. The later 0.5 would have given 3.2.
    EXPECT_NEAR(owner().overlay()->doc().strokes[0].width, 1.2, 1e-6) << "sampled once, at the press";
}

TEST_F(DrawQtInputTest, KeysOfThePanelAndOfTheTextField) {
    owner().begin();
    DrawSession* s = owner().overlay();
    DrawPanel* panel = s->panels()[0];
    EXPECT_TRUE(press(panel, Qt::Key_E, {}, "e"));
    EXPECT_EQ(s->tool(), DrawTool::eraser);
    // Qt's Control stands for the command key here, and the event must come back unused.
    EXPECT_FALSE(press(panel, Qt::Key_E, Qt::ControlModifier));   // ⌘E is not the drawing's
    s->setTool(DrawTool::text);
    // A click with the text tool opens the field that the next keys go to.
    mouse(s->canvases()[0], QEvent::MouseButtonPress, {50, 50});
    mouse(s->canvases()[0], QEvent::MouseButtonRelease, {50, 50});
    DrawTextField* field = s->textField();
    ASSERT_TRUE(field);
    // The undo takes back the a, so Return commits only b. Had the field not handled it, the text
    // would be ab.
    press(field, Qt::Key_A, {}, "a");
    press(field, Qt::Key_Z, Qt::ControlModifier);   // the field's own undo
    press(field, Qt::Key_B, {}, "b");
    press(field, Qt::Key_Return);
    ASSERT_EQ(owner().strokeCount(), 1);
    EXPECT_EQ(s->doc().strokes[0].text, "b");
    // With the field gone, Escape reaches the drawing and ends it. The session may be gone after
    // this, so the owner is asked and not s.
    EXPECT_TRUE(press(panel, Qt::Key_Escape));
    EXPECT_FALSE(owner().overlay());
    // Closed widgets wait for deferred deletion; it runs here.
    settle();
}

} // namespace
} // namespace varnok

#include "look/QtKeys.h"

namespace varnok {
namespace {

// The results are Mac virtual key codes, which the rest of the drawing's key handling uses. XKB
// codes name a place on the keyboard, 8 above the kernel's number.
TEST(QtKeys, PositionsAndModifiers) {
    testing::ensureDrawApplication();
    EXPECT_EQ(QtKeys::keyCodeForXkb(26), 14);   // E's place
    EXPECT_EQ(QtKeys::keyCodeForXkb(24), 12);   // Q's place, whatever the layout types there
    EXPECT_FALSE(QtKeys::keyCodeForXkb(8));    // no key has it
    EXPECT_EQ(QtKeys::keyCode(Qt::Key_Escape), 53);
    EXPECT_EQ(QtKeys::keyCode(Qt::Key_Backspace), 51);
    // Backspace and forward Delete are different keys and must not fall together.
    EXPECT_EQ(QtKeys::keyCode(Qt::Key_Delete), 117);
    EXPECT_EQ(QtKeys::keyCode(Qt::Key_5), 23);
    QKeyEvent e(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "Z");
    auto ev = QtKeys::event(e);
    ASSERT_TRUE(ev);
    EXPECT_EQ(ev->keyCode, 6);
    // Control arrives as command, and the equality rules out any further flag.
    EXPECT_EQ(ev->flags, platform::EventFlags::command | platform::EventFlags::shift);
}

} // namespace
} // namespace varnok
