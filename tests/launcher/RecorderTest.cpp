/*
 * Checks how a KeyRecorder turns key presses into a KeyCombo, and how Qt key events become the
 * platform's own events. Once started, a recorder listens and model.recording is set; an accepted
 * combination is written through the binding and ends the listening, while a refused one leaves a
 * hint and listening goes on. The recorders share the model's claims, so starting one stops
 * another, and launcher hot keys are unregistered during a recording. Most tests press keys on the
 * simulated desktop, one sends Qt events through OwnKeyFilter to a sheet, and the last feeds a
 * table to the translator alone.
 */
#include "app/AppModel.h"
#include "key-controls/KeyRecorder.h"
#include "keyboard/HotKeyCenter.h"
#include "launcher/views/EditSheet.h"
#include "platform/KeyCodes.h"
#include "platform/qt/OwnKeyFilter.h"
#include "platform/qt/QtKeyEvents.h"

#include "LauncherFixture.h"

#include <QKeyEvent>
#include <QTest>

namespace varnok::testing {
namespace {

namespace K = KeyCode;

class RecorderTest : public LauncherFixture {
protected:
    // The program's own application is in front from the start, so a launcher key that fired by
    // mistake would show as a change of the frontmost application.
    RecorderTest() { desktop.workspace.bringToFront(desktop.workspace.ownBundleID); }
    // A recorder over a value of the test's.
    std::unique_ptr<KeyRecorder> recorder(bool requireModifier = true) {
        // Every recorder made here writes to the same combo, so with two of them the test sees the
        // value of whichever accepted a key last.
        return std::make_unique<KeyRecorder>(model.recordingClaims, platform.eventTaps, Binding<std::optional<KeyCombo>>::of(combo),
                                             requireModifier);
    }
    void type(std::initializer_list<std::int64_t> held, std::int64_t key) {
        // Modifiers go down before the key and come up after it, so the key's press and release
        // both happen while they are held.
        for (auto m : held) desktop.press(m);
        desktop.press(key);
        desktop.release(key);
        for (auto m : held) desktop.release(m);
    }
    std::optional<KeyCombo> combo;
};

TEST_F(RecorderTest, KeysThroughTheSimulatedDesktop) {
    auto r = recorder();
    EXPECT_EQ(r->buttonText(), "クリックしてキーを押す");
    r->button()->click();
    EXPECT_TRUE(r->listening());
    EXPECT_TRUE(model.recording.get());
    EXPECT_EQ(r->buttonText(), "キーを押してください（esc でキャンセル）");
    // A bare letter is refused: the hint appears, nothing is written and the recorder keeps
    // listening for another try.
    type({}, K::a);
    EXPECT_TRUE(r->listening());
    EXPECT_EQ(r->hint(), "fn ⌃⌥⇧⌘ のどれかと一緒に押してください");
    EXPECT_FALSE(combo);
    type({K::leftControl}, K::a);
    EXPECT_EQ(combo, (KeyCombo{0, KeyCombo::control}));
    EXPECT_FALSE(r->listening());
    EXPECT_FALSE(model.recording.get());
    EXPECT_EQ(r->hint(), "fn ⌃⌥⇧⌘ のどれかと一緒に押してください");   // until the next start
    EXPECT_EQ(r->buttonText(), "⌃ A");

    struct Case {
        const char* name;
        std::vector<std::int64_t> held;
        std::int64_t key;
        std::optional<KeyCombo> expect;   // none: refused, still listening
    };
    // A function key may stand alone, an arrow may not. fn counts as a modifier with a letter, but
    // is dropped with an arrow, whose events carry the function flag even when fn is not held.
    const Case cases[] = {
        {"F5 alone", {}, K::f5, KeyCombo{96, 0}},
        {"an arrow alone", {}, K::leftArrow, std::nullopt},
        {"fn with A", {K::function}, K::a, KeyCombo{0, KeyCombo::fn}},
        {"fn with an arrow keeps no fn", {K::function, K::leftCommand}, K::leftArrow, KeyCombo{123, KeyCombo::command}},
    };
    for (const Case& c : cases) {
        // Emptied so that each case must prove its own write and a refused one shows as no value.
        combo.reset();
        r->start();
        EXPECT_TRUE(r->hint().empty()) << c.name;
        for (auto m : c.held) desktop.press(m);
        desktop.press(c.key);
        desktop.release(c.key);
        for (auto m : c.held) desktop.release(m);
        EXPECT_EQ(combo, c.expect) << c.name;
        // Listening ends exactly when a combination was accepted, so an empty expectation means
        // still listening.
        EXPECT_EQ(r->listening(), !c.expect) << c.name;
        r->stop();
    }

    // Escape changes nothing; Caps Lock adds nothing.
    combo = KeyCombo{1, KeyCombo::command};
    r->start();
    // Escape cancels even with Shift held, and the earlier value of combo survives.
    type({K::leftShift}, K::escape);
    EXPECT_EQ(combo, (KeyCombo{1, KeyCombo::command}));
    EXPECT_FALSE(r->listening());
    // Caps Lock is tapped before the recording starts, and the result must still hold ⌘ alone.
    desktop.press(K::capsLock);
    desktop.release(K::capsLock);
    r->start();
    type({K::leftCommand}, K::b);
    EXPECT_EQ(combo, (KeyCombo{11, KeyCombo::command}));
}

TEST_F(RecorderTest, ALauncherKeyIsRecordedNotFiredAndComesBack) {
    model.load();
    LaunchEntry e = entry("Safari", KeyCombo{1, KeyCombo::command | KeyCombo::shift});
    model.setEntries({e}, "編集");
    // The key has to be registered first, or finding none during the recording would prove
    // nothing.
    ASSERT_EQ(hotKeys->registered().size(), 1u);
    auto r = recorder();
    r->start();
    EXPECT_TRUE(hotKeys->registered().empty());
    type({K::leftCommand, K::leftShift}, K::s);
    // Gives a launch that was wrongly started time to bring Safari forward before the check below.
    clock.advance(1);
    EXPECT_EQ(combo, (KeyCombo{1, KeyCombo::command | KeyCombo::shift}));
    EXPECT_EQ(desktop.workspace.frontmostBundleID(), desktop.workspace.ownBundleID);
    EXPECT_EQ(hotKeys->registered().size(), 1u);
}

TEST_F(RecorderTest, OneListensAtATimeAndLeavingReleasesOnlyItsOwn) {
    auto first = recorder();
    // This one needs no modifier, so the bare Return below is accepted as key code 36.
    auto second = recorder(false);
    first->start();
    second->start();
    EXPECT_FALSE(first->listening());   // starting one stops the other
    EXPECT_TRUE(second->listening());
    // Destroying a recorder that is not listening must not end the recording of the other one.
    first.reset();                      // an idle one leaves the screen
    EXPECT_TRUE(model.recording.get());
    type({}, K::returnKey);
    EXPECT_EQ(combo, (KeyCombo{36, 0}));
    EXPECT_FALSE(model.recording.get());
    second->start();
    second.reset();                     // a listening one leaves
    EXPECT_FALSE(model.recording.get());
}

TEST_F(RecorderTest, QtKeysThroughTheFilterPressNoSheetButton) {
    // Hands the window's key events to the desktop, so the recorder can take them before the sheet
    // does.
    platform::OwnKeyFilter filter([this](platform::Event& e) { return desktop.ownWindowEvent(e); });
    filter.install();
    LaunchEntry e = entry("Safari", KeyCombo{1, KeyCombo::command});
    model.loadSample({e});
    QWidget window;
    EditSheet sheet(views(), e, &window);
    window.show();
    sheet.show();
    sheet.keyRecorder()->start();
    // Return without a modifier is refused and swallowed, so it does not press the sheet's default
    // button. The recorder is still listening when Escape comes, and Escape then cancels the
    // recording and not the sheet.
    QTest::keyClick(&sheet, Qt::Key_Return);
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(model.entries.get().front().title, "Safari");
    // Started again because Escape ended the recording.
    sheet.keyRecorder()->start();
    QTest::keyClick(&sheet, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    // Qt's Control arrives as ⌘ and Alt as ⌥. The result is in the sheet's own copy of the entry.
    EXPECT_EQ(sheet.entry().key, (KeyCombo{40, KeyCombo::command | KeyCombo::option}));
    // Not listening: Escape reaches the sheet.
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet.isVisible());
}

TEST(QtKeyEvents, Table) {
    using E = platform::EventType;
    namespace F = platform::EventFlags;
    struct Step {
        QEvent::Type type;
        int qtKey;
        Qt::KeyboardModifiers mods;
        quint32 scan;
        E expectType;
        std::int64_t code;
        std::uint64_t flags;
    };
    const Qt::KeyboardModifiers none;
    // The order of the rows matters, since a modifier pressed in one row gives its left or right
    // bit to the keys after it until its release. The scan code tells the sides apart: 37 gives
    // left ⌘ and 105 right ⌘. The first Ctrl release still reports ControlModifier, yet must end
    // with no flags.
    const Step steps[] = {
        // Left Ctrl with A: A with ⌘ and the left-⌘ bit.
        {QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, 37, E::flagsChanged, 55, F::command | F::leftCommand},
        {QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, 38, E::keyDown, 0, F::command | F::leftCommand},
        {QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier, 37, E::flagsChanged, 55, 0},
        // Right Ctrl alone is right ⌘.
        {QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, 105, E::flagsChanged, 54, F::command | F::rightCommand},
        {QEvent::KeyRelease, Qt::Key_Control, none, 105, E::flagsChanged, 54, 0},
        // Super is ⌃, Alt is ⌥.
        {QEvent::KeyPress, Qt::Key_Meta, Qt::MetaModifier, 133, E::flagsChanged, 59, F::control | F::leftControl},
        {QEvent::KeyPress, Qt::Key_B, Qt::MetaModifier, 56, E::keyDown, 11, F::control | F::leftControl},
        {QEvent::KeyRelease, Qt::Key_Meta, none, 133, E::flagsChanged, 59, 0},
        {QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier, 108, E::flagsChanged, 61, F::option | F::rightOption},
        {QEvent::KeyRelease, Qt::Key_Alt, none, 108, E::flagsChanged, 61, 0},
        // The JIS keys, the function flag of the arrows, and Qt's own keys without a scan code.
        {QEvent::KeyPress, Qt::Key_Muhenkan, none, 102, E::keyDown, 102, 0},
        {QEvent::KeyPress, Qt::Key_Henkan, none, 130, E::keyDown, 104, 0},
        {QEvent::KeyPress, Qt::Key_Left, none, 113, E::keyDown, 123, F::function},
        {QEvent::KeyPress, Qt::Key_F5, none, 0, E::keyDown, 96, F::function},
        {QEvent::KeyPress, Qt::Key_Escape, Qt::ShiftModifier, 0, E::keyDown, 53, F::shift},
    };
    // One translator serves all rows, because it has to remember which modifiers are held.
    platform::QtKeyEvents keys;
    for (const Step& s : steps) {
        const QKeyEvent k(s.type, s.qtKey, s.mods, s.scan, 0, 0);
        const auto e = keys.translate(k);
        ASSERT_TRUE(e) << s.scan;
        EXPECT_EQ(e->type, s.expectType) << s.scan;
        EXPECT_EQ(e->keyCode, s.code) << s.scan;
        EXPECT_EQ(e->flags, s.flags) << s.scan;
    }
    // Either a Japanese keyboard model or the layout "jp" is enough for 42; a pc105 with "us"
    // gives 40.
    EXPECT_EQ(platform::QtKeyEvents::keyboardTypeForXkb("jp106", ""), 42);
    EXPECT_EQ(platform::QtKeyEvents::keyboardTypeForXkb("pc105", "jp"), 42);
    EXPECT_EQ(platform::QtKeyEvents::keyboardTypeForXkb("pc105", "us"), 40);
}

} // namespace
} // namespace varnok::testing
