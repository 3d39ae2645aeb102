// The recorder: the pure conversion of events into steps, and a recording on the simulated desktop
// (permission, a refused tap, the program's own posts and activation, a password field).

#include "keyboard/KeyTap.h"
#include "macro/MacroRecorder.h"
#include "support/SimulatedDesktop.h"

#include <gtest/gtest.h>

namespace varnok::testing {
namespace {

// Modifier bits as they appear in the expected texts: key:1/256 is key 1 with kCmd, and key:0/2048
// is key 0 with kOpt.
constexpr std::uint32_t kCmd = 0x100, kShift = 0x200, kOpt = 0x800;

// Flattens steps into one line, so that a whole recording can be compared and read in a failure
// message.
std::string shown(const std::vector<MacroStep>& steps) {
    std::string out;
    for (const MacroStep& s : steps) {
        if (!out.empty()) out += " ";
        switch (s.kind) {
        case MacroStep::Kind::text: out += "text:" + s.text; break;
        // A key step must carry its key, since it is read here without a check.
        case MacroStep::Kind::key: out += "key:" + std::to_string(s.key->keyCode) + "/" + std::to_string(s.key->modifiers); break;
        // The cast drops any fraction, so this text cannot tell 2 from 2.5 seconds.
        case MacroStep::Kind::wait: out += "wait:" + std::to_string(static_cast<int>(s.seconds)); break;
        case MacroStep::Kind::openApp: out += "app:" + s.bundleID.value_or("") + "@" + s.appPath; break;
        // Kinds the tests do not expect become a question mark and so fail the comparison.
        default: out += "?";
        }
    }
    return out;
}

RecordEvent k(std::uint32_t code, std::uint32_t mods, std::string chars, double at) {
    return RecordEvent::key(code, mods, std::move(chars), at);
}
// The id doubles as the name and as part of the path, which is why the expected texts repeat it.
RecordEvent app(const std::string& id, double at) { return RecordEvent::app(id, id, "/Applications/" + id + ".app", at); }

TEST(MacroRecording, EventsBecomeSteps) {
    struct Case {
        const char* name;
        std::vector<RecordEvent> events;
        const char* expect;
    };
    const Case cases[] = {
        {"typing with pauses is one text", {k(0, 0, "a", 0), k(11, 0, "b", 0.2), k(8, 0, "c", 1.4)}, "text:abc"},
        {"⌘S after a pause", {k(0, 0, "a", 0), k(1, kCmd, "s", 1.5)}, "text:a wait:1 key:1/256"},
        {"shift types, option is a key", {k(0, kShift, "A", 0), k(0, kOpt, "å", 0.1)}, "text:A key:0/2048"},
        {"special keys end the text", {k(0, 0, "a", 0), k(36, 0, "\r", 0.1), k(49, 0, " ", 0.2), k(11, 0, "b", 0.3)},
         "text:a key:36/0 key:49/0 text:b"},
        {"arrows and function keys", {k(123, 0, "\xEF\x9C\x82", 0), k(122, 0, "\xEF\x9C\x84", 0.1)}, "key:123/0 key:122/0"},
        {"a control character", {k(0, 0, "\x01", 0)}, "key:0/0"},
        {"no chars is a key", {k(0, 0, "", 0)}, "key:0/0"},
        {"waits of 0.99, 1, 2.5, 4 and 12 s",
         {k(36, 0, "", 0), k(36, 0, "", 0.99), k(36, 0, "", 1.99), k(36, 0, "", 4.49), k(36, 0, "", 8.49), k(36, 0, "", 20.49)},
         "key:36/0 key:36/0 wait:1 key:36/0 wait:2 key:36/0 wait:3 key:36/0 wait:5 key:36/0"},
        {"no wait before the first step", {k(36, 0, "", 100)}, "key:36/0"},
        {"⌘Tab leaves only the application", {k(48, kCmd, "\t", 0), app("com.b", 0.3)}, "app:com.b@/Applications/com.b.app"},
        {"⌘` too, and time stays", {k(0, 0, "a", 0), k(50, kCmd, "`", 3), k(36, 0, "", 3.5)}, "text:a wait:3 key:36/0"},
        {"one application twice within a second", {app("com.b", 0), app("com.b", 0.5)}, "app:com.b@/Applications/com.b.app"},
        {"twice two seconds apart", {app("com.b", 0), app("com.b", 2)},
         "app:com.b@/Applications/com.b.app wait:2 app:com.b@/Applications/com.b.app"},
    };
    for (const Case& c : cases) EXPECT_EQ(shown(MacroRecording::steps(c.events)), c.expect) << c.name;
}

// Keeps the stop callback it is given, so a test can end a recording the way the bar would.
struct FakeBar final : RecorderBar {
    std::vector<platform::Rect> shows;
    int hides = 0;
    std::function<void()> stop;
    void show(const platform::Rect& frame, std::function<void()> s) override {
        shows.push_back(frame);
        stop = std::move(s);
    }
    void hide() override { ++hides; }
};

// The desktop and the clock belong to a base class, so they exist before the recorder that holds
// pointers to them and outlive it.
class RecorderTest : public ::testing::Test, public SimulatedDesktop {
public:
    RecorderTest()
        : SimulatedDesktop("macro-recorder"),
          recorder(MacroRecorder::Services{&desktop, &desktop.workspace, &desktop.permissions, &desktop.screens, &clock,
                                           [this] {
                                               auto made = std::make_unique<FakeBar>();
                                               // The recorder gets ownership of the bar; the test
                                               // keeps only this plain pointer to look at it.
                                               bar = made.get();
                                               return made;
                                           }}) {
        // Gives the simulated keys an application to arrive in.
        desktop.addEditor();
    }
    // Collects results and failures separately, so a test can check which callback ran and how
    // often.
    void start() {
        recorder.start([this](std::vector<MacroStep> steps) { finished.push_back(std::move(steps)); },
                       [this](const std::string& message) { failures.push_back(message); });
    }
    void tap(std::int64_t code) {
        desktop.press(code);
        desktop.release(code);
    }

    // Declared before the recorder so that it is already initialised when the recorder calls the
    // factory that sets it.
    FakeBar* bar = nullptr;
    MacroRecorder recorder;
    std::vector<std::vector<MacroStep>> finished;
    std::vector<std::string> failures;
};

TEST_F(RecorderTest, WithoutThePermissionItPromptsAndDoesNotStart) {
    desktop.permissions.set(platform::Permission::accessibility, false);
    start();
    EXPECT_FALSE(recorder.recording());
    EXPECT_EQ(desktop.permissions.requests, std::vector<platform::Permission>{platform::Permission::accessibility});
    // Stops the test here if the list is empty, because back() below needs an element.
    ASSERT_FALSE(desktop.workspace.openedURLs.empty());
    EXPECT_NE(desktop.workspace.openedURLs.back().find("Privacy_Accessibility"), std::string::npos);
    // A missing permission is answered with the prompt and the settings page, not through the
    // failure callback.
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(desktop.tapCount(), 0u);
}

TEST_F(RecorderTest, ARefusedTapGivesTheFailureMessage) {
    desktop.refuseTaps = true;
    start();
    EXPECT_FALSE(recorder.recording());
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].rfind("キーを見張れなかったため、記録を始めませんでした。", 0), 0u);
    // Stopping after a failed start must not deliver an empty recording.
    recorder.stop();
    EXPECT_TRUE(finished.empty());
}

TEST_F(RecorderTest, ARecordingHidesTheProgramShowsTheBarAndGivesItsSteps) {
    start();
    ASSERT_TRUE(recorder.recording());
    EXPECT_TRUE(desktop.workspace.ownHidden());
    ASSERT_TRUE(bar);
    ASSERT_EQ(bar->shows.size(), 1u);
    const platform::Rect visible = desktop.screens.mainDisplay()->visibleFrame;
    // The bar is 300 wide and stands 16 from the right edge of the visible frame, hence 316.
    EXPECT_EQ(bar->shows[0], (platform::Rect{visible.x + visible.width - 316, visible.y + 16, 300, 52}));

    desktop.workspace.install("com.other", "Other", "/Applications/Other.app");
    clock.advance(0.5);
    // This activation shortly after the start must leave no step; the expected text begins with
    // the typed "a".
    desktop.workspace.launchNow("com.other", true);   // what the hiding brings to the front
    tap(0);                                            // "a"
    // The program's own posts while recording: another macro typing.
    platform::Event own = desktop.keyEvent(platform::SourceState::privateState, 11, true);
    // The mark tells the recorder that the program posted this key itself. Without it key 11 would
    // be recorded as typing.
    own.sourceUserData = KeyTap::mark;
    desktop.post(own, platform::PostLocation::session);
    clock.advance(1.0);
    desktop.workspace.bringToFront(platform::VirtualDesktop::kEditorBundleID);
    clock.advance(0.1);
    // The first start's callbacks must stay in place, so this one reports a failure if it is ever
    // called.
    recorder.start([](std::vector<MacroStep>) { ADD_FAILURE() << "a second start"; });   // changes nothing
    // Ends the recording through the bar's callback; stop() itself is called further down, when
    // nothing is running.
    bar->stop();
    EXPECT_FALSE(recorder.recording());
    EXPECT_FALSE(desktop.workspace.ownHidden());
    EXPECT_EQ(bar->hides, 1);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(shown(finished[0]), "text:a wait:1 app:jp.varnok.sim.Editor@" +
                                      desktop.workspace.app(platform::VirtualDesktop::kEditorBundleID)->info.location.string());
    recorder.stop();   // idle: nothing
    EXPECT_EQ(finished.size(), 1u);
    // The tap must be gone after a recording, or keys would still be watched.
    EXPECT_EQ(desktop.tapCount(), 0u);
}

TEST_F(RecorderTest, WhatIsTypedInAPasswordFieldIsNeverRecorded) {
    start();
    tap(0);
    desktop.secureInput = true;
    // None of these keys becomes a step, not even key 36, which elsewhere ends a text. That is why
    // "a" and "b" join into one.
    for (std::int64_t code : {1, 2, 3, 36}) tap(code);
    desktop.secureInput = false;
    tap(11);
    recorder.stop();
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(shown(finished[0]), "text:ab");
    // The password field's keys still reached the application.
    EXPECT_GE(desktop.workspace.app(platform::VirtualDesktop::kEditorBundleID)->input.size(), 12u);
}

// The finish callback still runs once, with an empty list, so whoever starts a recording must
// accept having no steps.
TEST_F(RecorderTest, StoppingWithoutAnythingGivesNoSteps) {
    start();
    recorder.stop();
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_TRUE(finished[0].empty());
}

} // namespace
} // namespace varnok::testing
