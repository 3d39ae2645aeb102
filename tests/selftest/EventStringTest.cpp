/*
 * Checks the short strings in which the self-test writes down what reached its window. eventString
 * turns a key, click, move or scroll into text and gives nullopt for events that leave no trace,
 * while scrollString does the rounding of a scroll amount.
 */
#include "selftest/EventString.h"

#include <gtest/gtest.h>

namespace varnok::SelfTest {
namespace {

using platform::Event;
using platform::EventType;
namespace F = platform::EventFlags;

Event keyDown(std::int64_t code, std::string characters, std::uint64_t flags = 0) {
    Event e;
    e.type = EventType::keyDown;
    e.keyCode = code;
    e.characters = std::move(characters);
    e.flags = flags;
    return e;
}

TEST(SelfTestEventString, WritesWhatReachedTheWindow) {
    Event scroll;
    scroll.type = EventType::scrollWheel;
    scroll.scrollLines = -3;
    Event click;
    click.type = EventType::leftMouseDown;
    Event move;
    move.type = EventType::mouseMoved;
    // Modifiers come out in the fixed order ⌃⌥⇧⌘ however the flags were joined. Return gets a sign
    // of its own, \x03 is written raw, and a key without characters shows "?".
    const struct {
        Event event;
        std::optional<std::string> text;
    } cases[] = {
        {keyDown(0, "a"), "↓a#0"},
        {keyDown(37, "l", F::control | F::option), "↓⌃⌥l#37"},
        {keyDown(36, "\r"), "↓⏎#36"},
        {keyDown(76, "\x03"), "↓\x03#76"},
        {keyDown(5, ""), "↓?#5"},
        {keyDown(1, "s", F::command | F::shift | F::option | F::control), "↓⌃⌥⇧⌘s#1"},
        {scroll, "scroll-3"},
        {click, "click"},
        {move, "move"},
    };
    for (const auto& c : cases) EXPECT_EQ(eventString(c.event), c.text);
}

TEST(SelfTestEventString, LeavesNothingForUpsAndModifierChanges) {
    for (EventType t : {EventType::keyUp, EventType::flagsChanged, EventType::leftMouseUp, EventType::rightMouseDown}) {
        // Each event still carries key 0 and "a", so the type alone decides that nothing is
        // written.
        Event e = keyDown(0, "a");
        e.type = t;
        EXPECT_EQ(eventString(e), std::nullopt);
    }
}

TEST(SelfTestEventString, RoundsAFractionalScrollHalfAwayFromZero) {
    EXPECT_EQ(scrollString(0.5), "scroll1");
    // Rounding half to even would give 0 for both halves here.
    EXPECT_EQ(scrollString(-0.5), "scroll-1");
    EXPECT_EQ(scrollString(0.4), "scroll0");
    EXPECT_EQ(scrollString(2.0), "scroll2");
}

} // namespace
} // namespace varnok::SelfTest
