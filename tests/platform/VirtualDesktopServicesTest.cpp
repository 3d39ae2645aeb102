/*
 * Exercises the simulated desktop's services: hot keys, the text editor, pasteboard, application
 * launching, command-line tools and event history. Each fixture test gets a fresh desktop bound to
 * its own virtual clock, so deferred work such as hot-key delivery, launches and tool callbacks
 * waits until the test moves that clock. Tests therefore act, sometimes check that nothing has
 * happened yet, then advance the clock and check the result. Keys enter through press and release,
 * which track held modifiers, or through post, where the event carries its own flags.
 */
#include "base/VirtualClock.h"
#include "platform/Platform.h"
#include "platform/virtual/VirtualDesktop.h"

#include <gtest/gtest.h>

namespace varnok::platform {
namespace {

// Carbon-style modifier bits, the form registerHotKey takes. Keyboard events use the EventFlags
// constants instead, so the two must not be mixed.
constexpr std::uint32_t kCmd = 0x100, kShift = 0x200;

struct Services : ::testing::Test {
    // Must stay declared before the desktop: members are built in order and destroyed in reverse,
    // and the desktop keeps the clock's address as its scheduler.
    VirtualClock clock;
    VirtualDesktop desktop{clock};
};

using HotKeyMatcher = Services;

// Refusal depends on the key and modifiers, not on the id, which differs in each call. The
// returned handle is discarded on the first call, yet the second is still refused: a registration
// lasts until it is explicitly unregistered.
TEST_F(HotKeyMatcher, RefusesTakenCombinations) {
    auto& hk = desktop.hotKeys;
    EXPECT_TRUE(hk.registerHotKey(40, kCmd | kShift, {1, 1}));
    EXPECT_FALSE(hk.registerHotKey(40, kCmd | kShift, {1, 2}));   // ours already
    EXPECT_FALSE(hk.registerHotKey(49, kCmd, {1, 3}));            // the system's (Carbon bits)
    EXPECT_FALSE(hk.registerHotKey(20, kCmd | kShift, {1, 4}));   // the system's (event flags)
    EXPECT_TRUE(hk.registerHotKey(23, kCmd | kShift, {1, 5}));    // a switched-off system shortcut
    hk.takenByOthers.insert({0, kCmd | 0x800});
    EXPECT_FALSE(hk.registerHotKey(0, kCmd | 0x800, {1, 6}));
}

TEST_F(HotKeyMatcher, PressDeliversTheIdAndSwallowsTheKey) {
    desktop.addEditor();
    std::vector<std::uint32_t> pressed;
    desktop.hotKeys.installPressHandler([&](HotKeyID id) { pressed.push_back(id.id); });
    // The id given here is what the press handler gets back; the last assertion on pressed looks
    // for its second part, 7.
    auto ref = desktop.hotKeys.registerHotKey(40, kCmd | kShift, {fourCharCode("VNAL"), 7});
    ASSERT_TRUE(ref);
    // Command (55) and shift (56) have to be down before key 40, because the combination is
    // matched against the modifiers held at that moment.
    desktop.press(55);
    desktop.press(56);
    desktop.press(40);
    desktop.autoRepeat(40);
    desktop.release(40);
    EXPECT_TRUE(pressed.empty());   // delivered on the main queue
    clock.runPending();
    EXPECT_EQ(pressed, std::vector<std::uint32_t>{7});
    // Covers the press, the repeat and the release of key 40: the editor may see the modifiers but
    // no part of the hot key itself.
    for (const auto& r : desktop.workspace.front()->input) EXPECT_NE(r.event.keyCode, 40);

    desktop.hotKeys.unregisterHotKey(*ref);
    // Command and shift are still held, so only the removed registration explains why the key now
    // gets through.
    desktop.press(40);
    EXPECT_EQ(desktop.workspace.front()->input.back().event.keyCode, 40);
}

TEST_F(HotKeyMatcher, SystemListKeepsBothModifierForms) {
    // Key 49 appears once per modifier form, and the third entry has no value in its first field.
    // All three must come back without being merged, converted or filtered.
    desktop.hotKeys.symbolic = std::vector<SymbolicHotKey>{{true, 49, 0x100}, {true, 49, 0x40000}, {std::nullopt, 1, 2}};
    auto list = desktop.hotKeys.symbolicHotKeys();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), 3u);
    EXPECT_EQ((*list)[1].modifiers, 0x40000);
    // A list that cannot be read is reported as no value, which callers can tell apart from an
    // empty list.
    desktop.hotKeys.symbolic.reset();
    EXPECT_FALSE(desktop.hotKeys.symbolicHotKeys());
}

// One editing scenario. The cursor is a byte offset into UTF-8 text, not a character index: in
// "aあ" the end is 4, one byte plus three. Each key is a key code with the flags its event carries.
struct EditCase {
    const char* name;
    const char* text;
    std::size_t cursor;
    std::vector<std::pair<std::int64_t, std::uint64_t>> keys;
    const char* expectText;
    const char* expectSelection;
    const char* expectPasteboard;   // nullptr: unchanged
};

class Editor : public Services, public ::testing::WithParamInterface<EditCase> {};

TEST_P(Editor, ObeysTheEditingKeys) {
    const EditCase& c = GetParam();
    desktop.addEditor();
    desktop.pasteboard.clearContents();
    desktop.pasteboard.setString("clip");
    // Taken after the pasteboard is seeded with "clip", so only changes made by the case's own
    // keys count.
    const auto before = desktop.pasteboard.changeCount();
    desktop.editor()->setText(c.text, c.cursor);
    for (auto [code, flags] : c.keys) {
        Event e;
        e.type = EventType::keyDown;
        e.keyCode = code;
        e.flags = flags;
        desktop.post(e, PostLocation::hid);
    }
    EXPECT_EQ(desktop.editor()->text(), c.expectText);
    EXPECT_EQ(desktop.editor()->selection(), c.expectSelection);
    if (c.expectPasteboard) {
        EXPECT_EQ(desktop.pasteboard.string(), c.expectPasteboard);
        // Only growth is required, so a copy may move the count by more than one.
        EXPECT_GT(desktop.pasteboard.changeCount(), before);
    } else {
        EXPECT_EQ(desktop.pasteboard.string(), "clip");
        EXPECT_EQ(desktop.pasteboard.changeCount(), before);
    }
}

constexpr std::uint64_t C = EventFlags::command, S = EventFlags::shift;
// Codes 124 and 123 with command go to the line's end and start; adding shift selects on the way.
// In selectLineAndCopy, offset 11 lies inside the second line, whose text starts at byte 10, so
// the pair selects 本文 without its newline. In copyWithEmptySelection, offset 4 is an empty line:
// nothing is selected, and the copy must leave the pasteboard alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, Editor,
    ::testing::Values(
        EditCase{"selectLineAndCopy", "一行目\n本文\n三", 11, {{124, C}, {123, C | S}, {8, C}}, "一行目\n本文\n三", "本文", "本文"},
        EditCase{"copyWithEmptySelection", "abc\n\nx", 4, {{124, C}, {123, C | S}, {8, C}}, "abc\n\nx", "", nullptr},
        EditCase{"pasteReplacesSelection", "# 見出し", 0, {{124, C}, {123, C | S}, {9, C}}, "clip", "", nullptr},
        EditCase{"deleteRemovesSelection", "ab\ncd", 4, {{124, C}, {123, C | S}, {51, 0}}, "ab\n", "", nullptr},
        EditCase{"deleteOneCharacter", "aあ", 4, {{51, 0}}, "a", "", nullptr},
        EditCase{"typing", "", 0, {{37, S}, {0, 0}, {36, 0}, {49, 0}}, "La\n ", "", nullptr},
        EditCase{"cutSelection", "abc", 0, {{0, C}, {7, C}}, "", "", "abc"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Pasteboard, ItemsKeepTheirTypesAndClearingMovesTheCount) {
    VirtualPasteboard pb;
    const auto start = pb.changeCount();
    PasteboardItem a, b;
    a.set(PasteboardType::string, "text");
    // The explicit length keeps the trailing zero byte, which a plain C string would lose; the
    // size check of 5 below relies on it.
    a.set(PasteboardType::png, std::string("\x89PNG\0", 5));
    b.set(PasteboardType::fileURL, "file:///tmp/x");
    EXPECT_EQ(pb.clearContents(), start + 1);
    EXPECT_TRUE(pb.writeItems({a, b}));
    // Clearing moves the count, writing does not: one clear followed by a write gives start + 1 in
    // total.
    EXPECT_EQ(pb.changeCount(), start + 1);
    ASSERT_EQ(pb.items().size(), 2u);
    EXPECT_EQ(pb.items()[0].types[1].second.size(), 5u);
    EXPECT_EQ(pb.string(), "text");
    pb.refuseWrites = true;
    EXPECT_FALSE(pb.setString("x"));
    EXPECT_EQ(pb.string(), "text");
    // refuseWrites is still set here, so clearing works even while writes are refused.
    pb.clearContents();
    EXPECT_FALSE(pb.string());
    EXPECT_TRUE(pb.items().empty());
}

using Workspaces = Services;

TEST_F(Workspaces, LaunchTakesTimeAndReportsTheSystemText) {
    auto& ws = desktop.workspace;
    auto& app = ws.install("com.example.Slow", "Slow", "/Applications/Slow.app");
    // Launch time is virtual: 0.5 s is too early, and 0.5 + 0.6 = 1.1 s is past the 1.0 s needed.
    app.launchSeconds = 1.0;
    ws.install("com.example.Broken", "Broken", "/Applications/Broken.app").launchError = "起動できません";
    std::vector<std::string> done;
    std::vector<std::string> fronts;
    ws.observeFrontApplication([&](const RunningApp& a) { fronts.push_back(a.bundleID); });
    ws.openApplication("/Applications/Slow.app", {}, [&](const OpenResult& r) { done.push_back(r.app ? r.app->bundleID : *r.error); });
    ws.openApplication("/Applications/Broken.app", {}, [&](const OpenResult& r) { done.push_back(r.error.value_or("ok")); });
    ws.openApplication("/Applications/Missing.app", {}, [&](const OpenResult& r) { done.push_back(r.error ? "missing" : "ok"); });
    clock.advance(0.5);
    // Completion order differs from request order: the missing path is reported before the broken
    // application, though it was asked for last, and the slow one is still pending.
    EXPECT_EQ(done, (std::vector<std::string>{"missing", "起動できません"}));
    clock.advance(0.6);
    EXPECT_EQ(done.back(), "com.example.Slow");
    EXPECT_EQ(ws.frontmostBundleID(), "com.example.Slow");
    // The failed launches must not produce a front-application notice; only the successful one
    // does.
    EXPECT_EQ(fronts, std::vector<std::string>{"com.example.Slow"});
}

TEST_F(Workspaces, ActivationCanBeRefusedAndFilesOpenWithAnApplication) {
    auto& ws = desktop.workspace;
    auto& app = ws.install("com.example.Shy", "Shy", "/Applications/Shy.app");
    ws.launchNow("com.example.Shy", false);
    app.refusesActivation = true;
    EXPECT_FALSE(ws.activate(app.info.pid, ActivateOption::allWindows));
    app.refusesActivation = false;
    EXPECT_TRUE(ws.activate(app.info.pid, ActivateOption::allWindows));
    EXPECT_EQ(ws.frontmostBundleID(), "com.example.Shy");
    // The completion callback may be left empty. Opening is deferred, so the clock has to run
    // before the file shows up in openedFiles.
    ws.open({"file:///Users/me/a.txt"}, "/Applications/Shy.app", {}, {});
    clock.runUntilIdle();
    EXPECT_EQ(app.openedFiles, std::vector<std::string>{"file:///Users/me/a.txt"});
    ws.sendDockNotification("com.apple.expose.front.awake");
    // With no Dock present a notification is dropped rather than recorded, so the list keeps just
    // the first one.
    ws.dockPresent = false;
    ws.sendDockNotification("com.apple.showdesktop.awake");
    EXPECT_EQ(ws.dockNotifications, std::vector<std::string>{"com.apple.expose.front.awake"});
}

TEST_F(Services, ToolsAreRunByPathAndRecorded) {
    EXPECT_EQ(desktop.tools.run("/usr/bin/pmset", {"displaysleepnow"}).exitStatus, 0);
    EXPECT_EQ(desktop.tools.displaySleeps, 1);
    desktop.tools.processes = {"Dock", "Finder"};
    EXPECT_EQ(desktop.tools.run("/usr/bin/pgrep", {"-x", "Dock"}).exitStatus, 0);
    // With -x the whole process name must match: "Doc" is only a prefix of "Dock" and yields exit
    // status 1.
    EXPECT_EQ(desktop.tools.run("/usr/bin/pgrep", {"-x", "Doc"}).exitStatus, 1);
    bool finished = false;
    desktop.tools.start("/usr/bin/osascript", {"-e", "return 1"}, [&](const ToolResult& r) { finished = r.exitStatus == 0; });
    // start reports back through the clock, even for a tool that finishes at once, whereas run
    // returns its result directly.
    EXPECT_FALSE(finished);
    clock.runPending();
    EXPECT_TRUE(finished);
    // Three run calls and one start share a single record, in call order, so the script is at
    // index 3.
    ASSERT_EQ(desktop.tools.invocations.size(), 4u);
    EXPECT_EQ(desktop.tools.invocations[3].args, (std::vector<std::string>{"-e", "return 1"}));
}

TEST_F(Services, HidStateFollowsPostedModifierChanges) {
    Event e;
    e.type = EventType::flagsChanged;
    e.keyCode = 60;
    e.flags = EventFlags::shift | EventFlags::rightShift;
    desktop.post(e, PostLocation::hid);
    EXPECT_EQ(desktop.flagsState(SourceState::hidSystem), e.flags);
    // Posting at the HID level changes that source's state only; the private state stays at zero.
    EXPECT_EQ(desktop.flagsState(SourceState::privateState), 0u);
    e.flags = 0;
    desktop.post(e, PostLocation::hid);
    EXPECT_EQ(desktop.flagsState(SourceState::hidSystem), 0u);
}

TEST_F(Services, HistoryLimitKeepsTheNewestEntries) {
    desktop.historyLimit = 10;
    // Makes 100 events, far over the limit of 10, and ends on a release, so the newest journal
    // entry must be a keyUp.
    for (int i = 0; i < 50; ++i) {
        desktop.press(i % 2);
        desktop.release(i % 2);
    }
    EXPECT_LE(desktop.journal.size(), 10u);
    EXPECT_LE(desktop.workspace.front()->input.size(), 10u);
    EXPECT_EQ(desktop.journal.back().record.event.type, EventType::keyUp);
}

TEST_F(Services, WithoutTheJournalKeysStillReachTheApplicationAndNothingIsKept) {
    desktop.keepsJournal = false;
    desktop.press(0);
    // Turning the journal off does not touch the application's own input log, which still gets the
    // press and the release.
    desktop.release(0);
    EXPECT_TRUE(desktop.journal.empty());
    ASSERT_EQ(desktop.workspace.front()->input.size(), 2u);
    EXPECT_EQ(desktop.workspace.front()->input.back().event.type, EventType::keyUp);
}

TEST_F(Services, FillsThePlatform) {
    // Platform receives plain addresses of the desktop, its members and the clock, so it must not
    // be used after they are gone.
    Platform p;
    desktop.fill(p);
    EXPECT_EQ(p.scheduler, &clock);
    EXPECT_EQ(p.eventTaps, &desktop);
    EXPECT_EQ(p.hotKeys, &desktop.hotKeys);
    EXPECT_EQ(p.workspace, &desktop.workspace);
    EXPECT_EQ(p.systemTools, &desktop.tools);
    EXPECT_EQ(p.sound, &desktop.sound);
}

} // namespace
} // namespace varnok::platform
