/*
 * Follows input through the simulated desktop. A physical press is first remapped by the hidutil
 * table, then updates the modifier state, passes the session taps from head to tail, and ends in
 * the input log of the front application; posted events skip the remapping. When the desktop's own
 * application is in front, local monitors see the event too. Tests read the log to learn what
 * survived, changed or was added on the way. Permissions, the mapping and the held modifiers are
 * shared state that later events depend on, so the order of calls in a test matters.
 */
#include "base/VirtualClock.h"
#include "platform/virtual/HidKeyMapping.h"
#include "platform/virtual/VirtualDesktop.h"

#include <gtest/gtest.h>

namespace varnok::platform {
namespace {

constexpr std::uint64_t kAllMask = ~std::uint64_t{0};
// Maps HID usage 0x39 (caps lock) to 0x6D (F18); both carry the keyboard usage page 7 in their
// upper half. These are not the virtual key codes that events use, where the same keys are 57 and
// 79.
constexpr const char* kCapsToF18 =
    R"({"UserKeyMapping":[{"HIDKeyboardModifierMappingSrc":0x700000039,"HIDKeyboardModifierMappingDst":0x70000006D}]})";

struct DesktopFixture : ::testing::Test {
    VirtualClock clock;
    VirtualDesktop desktop{clock};

    // Puts a plain editor in front, so that events reach an application other than the desktop's
    // own.
    void SetUp() override { desktop.addEditor(); }
    // Looks up the front application on each call: after another one comes to the front, this
    // returns that application's log instead.
    std::vector<InputRecord>& received() { return desktop.workspace.front()->input; }
    std::vector<std::pair<EventType, std::int64_t>> typesAndCodes() {
        std::vector<std::pair<EventType, std::int64_t>> out;
        for (const auto& r : received()) out.emplace_back(r.event.type, r.event.keyCode);
        return out;
    }
    // Builds an event for post, with exactly the flags given. Unlike press, it takes no account of
    // modifiers that are already held.
    Event key(std::int64_t code, bool down, std::uint64_t flags = 0) {
        Event e;
        e.type = down ? EventType::keyDown : EventType::keyUp;
        e.keyCode = code;
        e.flags = flags;
        return e;
    }
};

using Pipeline = DesktopFixture;

TEST_F(Pipeline, HeadInsertedTapSeesEventsFirstAndCanDropThem) {
    std::vector<std::string> order;
    // The arguments after the mask are head insertion and listen-only. The returned handle has to
    // be kept, since the tap is removed when it is released.
    auto tail = desktop.createSessionTap(kAllMask, false, false, [&](Event&) { order.push_back("tail"); return true; });
    auto head = desktop.createSessionTap(kAllMask, true, false, [&](Event& e) {
        order.push_back("head");
        return e.keyCode != 0;   // drops A
    });
    desktop.press(0);
    desktop.press(1);
    // Key 0 is dropped by the head tap, so the tail tap never sees it; key 1 passes both. That
    // gives head, head, tail, although the tail tap was created first.
    EXPECT_EQ(order, (std::vector<std::string>{"head", "head", "tail"}));
    EXPECT_EQ(typesAndCodes(), (std::vector<std::pair<EventType, std::int64_t>>{{EventType::keyDown, 1}}));
}

TEST_F(Pipeline, ActiveTapChangesFlagsListenOnlyTapCannot) {
    // Listen-only, so both its edit of the flags and its false return must be ignored. It sits at
    // the head to run before the active tap: if its edit leaked through, the final flags would
    // contain command as well as control.
    auto listener = desktop.createSessionTap(kAllMask, true, true, [](Event& e) { e.flags = EventFlags::command; return false; });
    auto active = desktop.createSessionTap(kAllMask, false, false, [](Event& e) { e.flags |= EventFlags::control; return true; });
    desktop.press(37);
    ASSERT_EQ(received().size(), 1u);
    EXPECT_EQ(received()[0].event.flags, EventFlags::control);
}

TEST_F(Pipeline, DisabledTapGetsTheNotificationAndSeesNothingUntilEnabled) {
    std::vector<EventType> seen;
    // The mask asks for keyDown only, yet the notice that the tap was disabled is delivered all
    // the same. A callback therefore has to expect event types outside its mask.
    auto tap = desktop.createSessionTap(eventMaskBit(EventType::keyDown), true, false, [&](Event& e) {
        seen.push_back(e.type);
        return false;
    });
    desktop.disableTap(0, true);
    desktop.press(0);
    EXPECT_EQ(seen, (std::vector<EventType>{EventType::tapDisabledByTimeout}));
    // The callback returns false, which would drop the key, so its arrival shows that a disabled
    // tap is bypassed and does not block input.
    EXPECT_EQ(received().size(), 1u);
    tap->setEnabled(true);
    desktop.press(1);
    EXPECT_EQ(seen.back(), EventType::keyDown);
    // Still one record: once enabled again, the tap drops key 1.
    EXPECT_EQ(received().size(), 1u);
}

TEST_F(Pipeline, TapIsRefusedWithoutPermissionOrWhenTheSystemRefuses) {
    desktop.permissions.set(Permission::accessibility, false);
    // Both causes, missing permission and a system refusal, look the same to the caller: a null
    // handle and no exception.
    EXPECT_EQ(desktop.createSessionTap(kAllMask, true, false, [](Event&) { return true; }), nullptr);
    desktop.permissions.set(Permission::accessibility, true);
    desktop.refuseTaps = true;
    EXPECT_EQ(desktop.createSessionTap(kAllMask, true, false, [](Event&) { return true; }), nullptr);
    desktop.refuseTaps = false;
    auto tap = desktop.createSessionTap(kAllMask, true, false, [](Event&) { return true; });
    EXPECT_NE(tap, nullptr);
    // Releasing the handle is what removes the tap; there is no separate call for it.
    tap.reset();
    EXPECT_EQ(desktop.tapCount(), 0u);
}

TEST_F(Pipeline, EventsPostedInsideATapArriveBeforeTheEventItPasses) {
    auto tap = desktop.createSessionTap(kAllMask, true, false, [&](Event& e) {
        // Answers only unmarked key presses. Without this check a tap that meets its own posted
        // event would post again without end.
        if (e.sourceUserData == 0 && e.type == EventType::keyDown) {
            Event mine = key(59, true);
            mine.sourceUserData = 7;
            // Posting from inside a callback is delivered before the callback returns, so key 59
            // reaches the editor ahead of key 0, which is still waiting for this tap's verdict.
            desktop.post(mine, PostLocation::session);
        }
        return true;
    });
    desktop.press(0);
    ASSERT_EQ(received().size(), 2u);
    EXPECT_EQ(received()[0].event.keyCode, 59);
    // No marker is set in this test, and the non-zero source data 7 is enough for the record to
    // count as marked.
    EXPECT_TRUE(received()[0].marked);
    EXPECT_EQ(received()[1].event.keyCode, 0);
    EXPECT_FALSE(received()[1].marked);
}

TEST_F(Pipeline, MediaKeysAreRecordedAndReachNoTap) {
    int seen = 0;
    auto tap = desktop.createSessionTap(kAllMask, true, false, [&](Event&) { ++seen; return true; });
    Event media;
    media.type = EventType::systemDefined;
    media.subtype = MediaKey::auxSubtype;
    media.data1 = MediaKey::data1(MediaKey::mute, true);
    desktop.post(media, PostLocation::hid);
    // Even a tap whose mask has every bit set is passed over. The journal is the only place where
    // the media key can be found.
    EXPECT_EQ(seen, 0);
    EXPECT_TRUE(received().empty());
    ASSERT_FALSE(desktop.journal.empty());
    EXPECT_EQ(desktop.journal.back().kind, Happening::Kind::mediaKey);
}

// Modifier keys give flagsChanged for both press and release, so the direction has to be read from
// the flags: the option bits are set in the first record and gone in the last. In between, key 37
// carries the option bits although it was pressed without any flags of its own.
TEST_F(Pipeline, ModifierKeysArriveAsFlagsChangedWithSideBits) {
    desktop.press(61);   // right option
    desktop.press(37);
    desktop.release(37);
    desktop.release(61);
    ASSERT_EQ(received().size(), 4u);
    EXPECT_EQ(received()[0].event.type, EventType::flagsChanged);
    EXPECT_EQ(received()[0].event.flags, EventFlags::option | EventFlags::rightOption);
    EXPECT_EQ(received()[1].event.flags, EventFlags::option | EventFlags::rightOption);
    EXPECT_EQ(received()[3].event.type, EventType::flagsChanged);
    EXPECT_EQ(received()[3].event.flags, 0u);
    EXPECT_EQ(desktop.flagsState(SourceState::hidSystem), 0u);
}

TEST_F(Pipeline, AutoRepeatOnlyForHeldKeys) {
    // Ignored because key 0 is not down yet; only the later press and its repeat are logged, hence
    // two records.
    desktop.autoRepeat(0);
    desktop.press(0);
    desktop.autoRepeat(0);
    ASSERT_EQ(received().size(), 2u);
    EXPECT_TRUE(received()[1].event.autorepeat);
}

// Says whether the mapping is installed and whether the event is posted instead of pressed, then
// gives the type and key code expected for the first record.
struct CapsCase {
    const char* name;
    bool mapped;
    bool posted;
    EventType type;
    std::int64_t code;
};

class CapsLock : public DesktopFixture, public ::testing::WithParamInterface<CapsCase> {};

TEST_P(CapsLock, BecomesF18OnlyThroughTheMappingAndOnlyFromTheDevice) {
    const CapsCase& c = GetParam();
    if (c.mapped) {
        ASSERT_EQ(desktop.tools.run("/usr/bin/hidutil", {"property", "--set", kCapsToF18}).exitStatus, 0);
    }
    // A posted event enters after the device stage where the mapping works, so code 57 must stay
    // 57 even with the mapping installed.
    if (c.posted) {
        Event e;
        e.type = EventType::flagsChanged;
        e.keyCode = 57;
        e.flags = EventFlags::capsLock;
        desktop.post(e, PostLocation::hid);
    } else {
        desktop.press(57);
        desktop.release(57);
    }
    ASSERT_FALSE(received().empty());
    EXPECT_EQ(received()[0].event.type, c.type);
    EXPECT_EQ(received()[0].event.keyCode, c.code);
    // Once mapped, the key behaves like an ordinary one, with a keyDown and a matching keyUp in
    // place of flagsChanged.
    if (c.type == EventType::keyDown && !c.posted) {
        ASSERT_EQ(received().size(), 2u);
        EXPECT_EQ(received()[1].event.type, EventType::keyUp);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CapsLock,
                         ::testing::Values(CapsCase{"plain", false, false, EventType::flagsChanged, 57},
                                           CapsCase{"mapped", true, false, EventType::keyDown, 79},
                                           CapsCase{"postedAfterMapping", true, true, EventType::flagsChanged, 57}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DesktopFixture, MappingCanBeUndoneAndReadBack) {
    auto& tools = desktop.tools;
    // Before any mapping is set, the tool prints this text rather than an empty list.
    EXPECT_EQ(tools.run("/usr/bin/hidutil", {"property", "--get", "UserKeyMapping"}).output, "(null)\n");
    tools.run("/usr/bin/hidutil", {"property", "--set", kCapsToF18});
    // Values are set in hex but read back in decimal: 0x700000039 is 30064771129. The destination
    // also comes before the source, whatever the order in the input, so code that reads the output
    // must not depend on either.
    EXPECT_EQ(tools.run("/usr/bin/hidutil", {"property", "--get", "UserKeyMapping"}).output,
              "(\n        {\n        HIDKeyboardModifierMappingDst = 30064771181;\n"
              "        HIDKeyboardModifierMappingSrc = 30064771129;\n    }\n)\n");
    // An empty list is how a mapping is undone; afterwards caps lock gives flagsChanged again.
    tools.run("/usr/bin/hidutil", {"property", "--set", R"({"UserKeyMapping":[]})"});
    desktop.press(57);
    EXPECT_EQ(received().at(0).event.type, EventType::flagsChanged);
}

// The count is compared only when parsing is expected to succeed.
struct HidText {
    const char* text;
    bool ok;
    std::size_t count;
};

class HidutilText : public ::testing::TestWithParam<HidText> {};

TEST_P(HidutilText, Parses) {
    std::string why;
    auto parsed = HidProperty::parseUserKeyMapping(GetParam().text, &why);
    // Stops here on a mismatch and prints the parser's reason, so the size check never touches a
    // missing result.
    ASSERT_EQ(parsed.has_value(), GetParam().ok) << why;
    if (parsed) {
        EXPECT_EQ(parsed->size(), GetParam().count);
    }
}

// Accepts hex and decimal numbers, either key order and free spacing. An empty list is valid with
// zero entries, but a missing UserKeyMapping key is an error. Also refused are an entry lacking
// source or destination, bad hex digits, text after the closing brace, and a number too large for
// 64 bits, which must not wrap into a valid usage.
INSTANTIATE_TEST_SUITE_P(
    Cases, HidutilText,
    ::testing::Values(HidText{kCapsToF18, true, 1}, HidText{R"({"UserKeyMapping":[]})", true, 0},
                      HidText{R"( { "UserKeyMapping" : [ { "HIDKeyboardModifierMappingDst" : 30064771181 ,
                               "HIDKeyboardModifierMappingSrc":0x700000039 }, {"HIDKeyboardModifierMappingSrc":0x7000000E0,
                               "HIDKeyboardModifierMappingDst":0x7000000E3} ] } )", true, 2},
                      HidText{"", false, 0}, HidText{"{}", false, 0}, HidText{R"({"UserKeyMapping":[{}]})", false, 0},
                      HidText{R"({"UserKeyMapping":[{"HIDKeyboardModifierMappingSrc":0x39}]})", false, 0},
                      HidText{R"({"UserKeyMapping":[{"HIDKeyboardModifierMappingSrc":0xZZ,"HIDKeyboardModifierMappingDst":1}]})", false, 0},
                      HidText{R"({"UserKeyMapping":[]} trailing)", false, 0},
                      HidText{R"({"UserKeyMapping":[{"HIDKeyboardModifierMappingSrc":0xFFFFFFFFFFFFFFFFF,"HIDKeyboardModifierMappingDst":1}]})", false, 0},
                      HidText{R"({"Other":1})", false, 0}));

TEST(Hidutil, RefusesBadTextWithoutChangingTheMapping) {
    VirtualClock clock;
    VirtualDesktop desktop{clock};
    desktop.tools.run("/usr/bin/hidutil", {"property", "--set", kCapsToF18});
    // The text breaks off inside the first entry. It has to be rejected as a whole, leaving the
    // one mapping set before in force.
    auto r = desktop.tools.run("/usr/bin/hidutil", {"property", "--set", "{\"UserKeyMapping\":[{"});
    EXPECT_EQ(r.exitStatus, 1);
    ASSERT_TRUE(desktop.tools.userKeyMapping);
    EXPECT_EQ(desktop.tools.userKeyMapping->size(), 1u);
    // An unknown tool is reported as not started, which differs from a tool that ran and failed
    // with an exit status.
    EXPECT_FALSE(desktop.tools.run("/usr/bin/nosuchtool", {}).started);
}

struct CharCase {
    std::int64_t code;
    std::uint64_t flags;
    const char* chars;
};

class InputLog : public DesktopFixture, public ::testing::WithParamInterface<CharCase> {};

// Among the modifiers tried, shift alone affects the recorded character: key 37 with control and
// option still gives "l". The flags themselves are logged unchanged, including the extra low bits
// 0x42.
TEST_P(InputLog, RecordsTheCharacterWithShiftAndNothingElseApplied) {
    desktop.post(key(GetParam().code, true, GetParam().flags), PostLocation::hid);
    ASSERT_EQ(received().size(), 1u);
    EXPECT_EQ(received()[0].characters, GetParam().chars);
    EXPECT_EQ(received()[0].event.flags, GetParam().flags);
}

// Includes keys without an ordinary letter: keypad Enter (76) gives \x03 while Return (36) gives
// \r, and the down arrow (125) and keypad Clear (71) give private-use characters.
INSTANTIATE_TEST_SUITE_P(Cases, InputLog,
                         ::testing::Values(CharCase{37, EventFlags::shift, "L"},
                                           CharCase{37, EventFlags::control | EventFlags::option, "l"},
                                           CharCase{5, EventFlags::shift | EventFlags::option | 0x42, "G"},
                                           CharCase{76, 0, "\x03"}, CharCase{125, EventFlags::function, "\uF701"},
                                           CharCase{71, 0, "\uF739"}, CharCase{102, 0, " "}, CharCase{67, 0, "*"},
                                           CharCase{81, 0, "="}, CharCase{36, 0, "\r"}, CharCase{18, EventFlags::shift, "!"}));

TEST_F(DesktopFixture, InputLogKeepsTextAndMarker) {
    desktop.marker = 42;
    Event e = key(0, true);
    // Text attached to the event takes precedence over the character that key 0 would give.
    e.unicodeText = "テスト";
    e.sourceUserData = 42;
    desktop.post(e, PostLocation::session);
    Event other = key(1, true);
    other.sourceUserData = 5;
    desktop.post(other, PostLocation::session);
    ASSERT_EQ(received().size(), 2u);
    EXPECT_EQ(received()[0].characters, "テスト");
    EXPECT_TRUE(received()[0].marked);
    // With the marker set to 42, other source data such as 5 no longer counts as marked.
    EXPECT_FALSE(received()[1].marked);
}

TEST_F(DesktopFixture, OwnApplicationFeedsLocalMonitors) {
    std::vector<std::string> seen;
    // The mask keeps out releases and modifier changes, so of the four events sent while the
    // monitor is active and the own application is in front, it sees just one.
    const auto id = desktop.addLocalMonitor(eventMaskBit(EventType::keyDown), [&](Event& e) {
        seen.push_back(e.characters);
        return false;
    });
    desktop.press(0);   // the editor is in front: no monitor
    desktop.workspace.bringToFront(desktop.workspace.ownBundleID);
    desktop.press(56);
    desktop.press(1);
    desktop.release(1);
    desktop.release(56);
    desktop.removeLocalMonitor(id);
    desktop.press(2);
    // The character arrives with the held shift already applied: key 1 gives "S".
    EXPECT_EQ(seen, (std::vector<std::string>{"S"}));
    // Presses of 56, 1 and 2 and releases of 1 and 56 make five. The monitor's false return for
    // key 1 does not keep that event out of the log.
    EXPECT_EQ(desktop.workspace.own().input.size(), 5u);
}

TEST_F(DesktopFixture, MonitorsMayRemoveThemselvesAndOthersWhileTheyRun) {
    desktop.workspace.bringToFront(desktop.workspace.ownBundleID);
    std::vector<std::string> calls;
    // The ids are known only after addLocalMonitor returns, so the callback captures these
    // variables by reference and reads them when it runs.
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    const auto mask = eventMaskBit(EventType::keyDown);
    // The first reads its own capture after removing itself: it must still be whole.
    first = desktop.addLocalMonitor(mask, [&, name = std::string("first, removing itself and the second")](Event&) {
        desktop.removeLocalMonitor(first);
        // The second monitor is next in line for this same event. Removing it now must keep it
        // from being called, while the third still gets its turn.
        desktop.removeLocalMonitor(second);
        calls.push_back(name);
        return true;
    });
    second = desktop.addLocalMonitor(mask, [&](Event&) {
        calls.push_back("second");
        return true;
    });
    desktop.addLocalMonitor(mask, [&](Event&) {
        calls.push_back("third");
        return true;
    });
    desktop.press(0);
    desktop.release(0);
    desktop.press(0);
    // The first press calls the first and third monitors, the release is outside the mask, and the
    // second press finds only the third.
    EXPECT_EQ(calls, (std::vector<std::string>{"first, removing itself and the second", "third", "third"}));
}

TEST_F(DesktopFixture, MappingAppliesToModifierKeysToo) {
    // Usage 0xE0 is left control and 0xE3 is left command.
    desktop.tools.run("/usr/bin/hidutil",
                      {"property", "--set",
                       R"({"UserKeyMapping":[{"HIDKeyboardModifierMappingSrc":0x7000000E0,"HIDKeyboardModifierMappingDst":0x7000000E3}]})"});
    desktop.press(59);   // left control, mapped to left command
    desktop.press(8);
    ASSERT_EQ(received().size(), 2u);
    EXPECT_EQ(received()[0].event.keyCode, 55);
    // The held state follows the mapped key, so key 8 carries command with its left-side bit and
    // no trace of control.
    EXPECT_EQ(received()[1].event.flags, EventFlags::command | EventFlags::leftCommand);
}

// The button state is taken from posted events as well as real ones: between the posted down and
// up a move is logged as a drag, and after the up it is a plain move again.
TEST_F(DesktopFixture, PostedButtonMakesMovesDrag) {
    Event down;
    down.type = EventType::leftMouseDown;
    desktop.post(down, PostLocation::session);
    desktop.moveMouse({5, 6});
    Event up;
    up.type = EventType::leftMouseUp;
    desktop.post(up, PostLocation::session);
    desktop.moveMouse({7, 8});
    ASSERT_EQ(received().size(), 4u);
    EXPECT_EQ(received()[1].event.type, EventType::leftMouseDragged);
    EXPECT_EQ(received()[3].event.type, EventType::mouseMoved);
    EXPECT_EQ(desktop.pointerLocation(), (Point{7, 8}));
}

TEST_F(DesktopFixture, WithdrawnPermissionSilencesExistingTaps) {
    int seen = 0;
    auto tap = desktop.createSessionTap(kAllMask, true, false, [&](Event&) { ++seen; return false; });
    // Permission is checked for each event and not only when a tap is created. The tap still
    // exists and would drop the key, but it is skipped and the key arrives.
    desktop.permissions.set(Permission::accessibility, false);
    desktop.press(0);
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(received().size(), 1u);
}

} // namespace
} // namespace varnok::platform
