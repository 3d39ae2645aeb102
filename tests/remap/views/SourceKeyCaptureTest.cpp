/*
 * Drives a key capture with hand-made events and compares the key code and modifiers it reports
 * with what a user would mean by the gesture. The fixture's callback collects reports in one list,
 * which is emptied before each start, so a test sees just the current capture. Most gestures go
 * straight into the capture; one test sends them by way of the simulated desktop and then through
 * Qt's own key events. Around the reports, the tests hold the capture to its state: the model
 * counts as recording from the start until a result, a cancel or a stop.
 */
#include "app/AppModel.h"
#include "key-controls/SourceKeyCapture.h"
#include "keyboard/CapsMapping.h"
#include "platform/KeyCodes.h"
#include "platform/qt/OwnKeyFilter.h"

#include "support/ModelOverDesktop.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace varnok::testing {
namespace {

namespace Key = KeyCode;
using platform::Event;
using platform::EventType;
using R = SourceKeyCapture::Result;

Event ev(EventType type, std::int64_t code, std::uint64_t flags = 0) {
    Event e;
    e.type = type;
    e.keyCode = code;
    e.flags = flags;
    return e;
}
Event down(std::int64_t code, std::uint64_t flags = 0) { return ev(EventType::keyDown, code, flags); }
Event up(std::int64_t code, std::uint64_t flags = 0) { return ev(EventType::keyUp, code, flags); }
Event flags(std::int64_t code, std::uint64_t f) { return ev(EventType::flagsChanged, code, f); }

class CaptureTest : public ::testing::Test, public ModelOverDesktop {
protected:
    // Members are set up in declaration order, so make() has run before pane() is called for the
    // capture. Keep the model declared ahead of it.
    CaptureTest() : ModelOverDesktop("varnok-capture"), model(make()), capture(pane(), platform.eventTaps, caps) {}
    // The default hands over an optional without a code, which means there is no hyper key. A
    // plain std::nullopt is a different argument: it leaves the choice to the rules, as a test
    // below shows.
    void begin(bool keyOnly = false, SourceKeyCapture::Hyper hyper = std::optional<std::int64_t>{}) {
        results.clear();
        capture.start(keyOnly, hyper, [this](const R& r) { results.push_back(r); });
    }
    // Feeds the events; the results so far.
    std::vector<R> feed(std::vector<Event> events) {
        // The answer of each feed is dropped, so the table checks reports alone. Whether an event
        // goes on is checked apart, at the end of the first test.
        for (Event& e : events) capture.feed(e);
        return results;
    }
    AppModel& model;
    SourceKeyCapture capture;
    std::vector<R> results;
};

// The third field of each expected result. Whole results are compared, so a case fails if this
// differs even when code and modifiers are right. The 40 leading the K case's result is a key
// code, not this value.
constexpr std::int64_t ansi = 40;

TEST_F(CaptureTest, GesturesThroughFeed) {
    constexpr std::uint64_t F = platform::EventFlags::shift, C = platform::EventFlags::command;
    struct Case {
        const char* name;
        bool keyOnly;
        SourceKeyCapture::Hyper hyper;
        bool capsMapped;
        std::vector<Event> events;
        std::vector<R> expect;
    };
    const SourceKeyCapture::Hyper none = std::optional<std::int64_t>{};
    // A modifier alone is reported when it is let go, without itself among the modifiers: right ⌘
    // down and up gives 54 with 0, and with ⇧ still held 54 with lshift. A held hyper key turns
    // into the modifiers 0x2B of the next key, but is reported as itself when released unused.
    const Case cases[] = {
        {"F13 alone", false, none, false, {down(105), up(105)}, {{105, 0, ansi}}},
        {"⇧ then A", false, none, false, {flags(Key::leftShift, F | SideMod::lshift), down(0, F | SideMod::lshift)},
         {{0, SideMod::lshift, ansi}}},
        {"right ⌘ alone", false, none, false, {flags(Key::rightCommand, C | SideMod::rcmd), flags(Key::rightCommand, 0)},
         {{54, 0, ansi}}},
        {"⇧ with right ⌘", false, none, false,
         {flags(Key::leftShift, F | SideMod::lshift), flags(Key::rightCommand, F | C | SideMod::lshift | SideMod::rcmd),
          flags(Key::rightCommand, F | SideMod::lshift)},
         {{54, SideMod::lshift, ansi}}},
        {"Escape alone cancels", false, none, false, {down(Key::escape)}, {}},
        {"⇧ Escape is a key", false, none, false, {down(Key::escape, F | SideMod::lshift)}, {{53, SideMod::lshift, ansi}}},
        {"hyper 57 with A", false, std::optional<std::int64_t>{57}, false, {down(57), down(0)}, {{0, 0x2B, ansi}}},
        {"hyper 57 alone", false, std::optional<std::int64_t>{57}, false, {down(57), up(57)}, {{57, 0, ansi}}},
        {"hyper given as none", false, none, false, {down(57)}, {{57, 0, ansi}}},
        {"F18 under the mapping, with repeats", false, std::optional<std::int64_t>{57}, true,
         {down(Key::f18), down(Key::f18), up(Key::f18)}, {{57, 0, ansi}}},
        {"right ⌘ as the hyper key with K", false, std::optional<std::int64_t>{54}, false,
         {flags(54, C | SideMod::rcmd), down(Key::k, C | SideMod::rcmd)}, {{40, 0x2B, ansi}}},
        {"right ⌘ as the hyper key alone", false, std::optional<std::int64_t>{54}, false,
         {flags(54, C | SideMod::rcmd), flags(54, 0)}, {{54, 0, ansi}}},
        {"かな with J", false, none, false, {down(Key::kana), down(Key::j)}, {{38, SideMod::kana, ansi}}},
        {"かな alone", false, none, false, {down(Key::kana), up(Key::kana)}, {{104, 0, ansi}}},
        {"keyOnly drops ⇧", true, none, false,
         {flags(Key::leftShift, F | SideMod::lshift), flags(Key::leftShift, 0), down(0, F | SideMod::lshift)}, {{0, 0, ansi}}},
        {"Caps Lock's flag change", true, none, false, {flags(Key::capsLock, platform::EventFlags::capsLock)},
         {{57, 0, ansi}}},
    };
    for (const Case& c : cases) {
        // Set before the start, so the capture begins with the mapping as the case wants it. The
        // mapping is shared with the fixture, hence the reset after the loop.
        caps->applied = c.capsMapped;
        begin(c.keyOnly, c.hyper);
        // One capture serves all the cases, so each gesture has to end it without help. That
        // includes the cancelling Escape, which ends the capture with an empty list.
        EXPECT_TRUE(model.recording.get()) << c.name;
        EXPECT_EQ(feed(c.events), c.expect) << c.name;
        EXPECT_FALSE(capture.listening.get()) << c.name;
        EXPECT_FALSE(model.recording.get()) << c.name;
    }
    caps->applied = false;

    // An unknown flag change goes on; feed while idle does nothing.
    begin();
    Event odd = flags(200, 0);
    EXPECT_TRUE(capture.feed(odd));
    EXPECT_TRUE(capture.listening.get());
    capture.stop();
    Event a = down(0);
    EXPECT_TRUE(capture.feed(a));
    EXPECT_TRUE(results.empty());
}

TEST_F(CaptureTest, TheHyperKeyComesFromTheRules) {
    RemapTarget hyper = RemapTarget::make(RemapTargetKind::modifiers);
    hyper.mods = KeyCombo::hyper;
    model.rules.set({RemapRule::make(true, 57, 0, RemapTrigger::hold, hyper)});
    // No code is given, so the capture looks for one in the rules: holding 57 yields the hyper
    // modifiers there, which makes 57 the hyper key.
    capture.start(false, std::nullopt, [](const R&) {});
    EXPECT_EQ(capture.hyperCode(), 57);
    capture.stop();
}

TEST_F(CaptureTest, ThroughTheDesktopAndTheQtFilter) {
    desktop.workspace.bringToFront(desktop.workspace.ownBundleID);
    begin();
    desktop.press(Key::rightCommand);
    desktop.release(Key::rightCommand);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].code, 54u);

    // Widgets need an application object. Its arguments are static because QApplication keeps
    // referring to them for as long as it lives.
    if (!QApplication::instance()) {
        static int argc = 1;
        static char name[] = "remap_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    platform::OwnKeyFilter filter([this](Event& e) { return desktop.ownWindowEvent(e); });
    filter.install();
    QWidget w;
    w.show();
    // Empties the list again, so the single result expected below can come just from the Qt
    // events.
    begin();
    // Qt::Key_Control is the same for both sides, so the side has to come from the native scan
    // code, here 105. This is not the key code 105 of the F13 case.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, 105, 0, 0);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier, 105, 0, 0);
    QApplication::sendEvent(&w, &press);
    QApplication::sendEvent(&w, &release);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].code, 54u);   // right Ctrl alone is right ⌘
    EXPECT_EQ(results[0].mods, 0u);
}

TEST_F(CaptureTest, AnIdleControlLeavingDoesNotReArmTheKeys) {
    begin();
    {
        // Shares the pane with the running capture but is never started. Its destructor runs at
        // the closing brace and must leave the recording state alone, since that belongs to the
        // other capture.
        SourceKeyCapture idle(pane(), platform.eventTaps, caps);
    }
    EXPECT_TRUE(model.recording.get());
    capture.stop();
    EXPECT_FALSE(model.recording.get());
}

} // namespace
} // namespace varnok::testing
