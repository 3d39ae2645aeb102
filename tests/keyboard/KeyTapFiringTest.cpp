// Firing every kind of target, and the system actions.

#include "KeyTapHarness.h"

#include <gtest/gtest.h>

namespace varnok {
namespace {

using namespace testing;
using T = RemapTrigger;

RemapTarget of(RemapTargetKind kind) { return RemapTarget::make(kind); }

// Starts from the default target of the kind and lets the caller change single fields, so a table
// row names only what matters to it.
RemapTarget with(RemapTargetKind kind, std::function<void(RemapTarget&)> set) {
    RemapTarget t = RemapTarget::make(kind);
    set(t);
    return t;
}

RemapTarget systemTarget(SystemAction a) {
    return with(RemapTargetKind::system, [a](RemapTarget& t) { t.system = a; });
}

// The literal has to parse, because the optional is dereferenced at once. The same text appears in
// the expected palette and macro calls, so they must be changed together.
const Uuid kId = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");

// One row of the table: target is bound to a press of the a key, script is the input and expect is
// the output in order. In the script d: and u: are key down and key up. In the output a trailing
// star follows events posted by the tap, while a key that merely passes through, such as lopt in
// the first row, has none. Entries starting with ho: are hand-offs to other parts of the program.
struct FireCase {
    const char* name;
    RemapTarget target;
    const char* script;
    const char* expect;
};

// Text is split at newlines, each newline becomes a return key and an empty piece posts nothing,
// so the text of a, two newlines and b gives two returns in a row. A scroll with no amount set
// moves three lines, and down is negative. In the first row the held option key does not leak into
// the posted key, which carries command alone.
const FireCase kFire[] = {
    {"a key target carries only its own flags", keyTarget("c", KeyCombo::command), "d:lopt d:a u:a u:lopt",
     "dn:lopt dn:c+cmd* up:c+cmd* up:lopt"},
    {"fn maps to the fn flag", keyTarget("n", KeyCombo::fn), "d:a u:a", "dn:n+fn* up:n+fn*"},
    {"a sequence sends each key in order",
     with(RemapTargetKind::sequence, [](RemapTarget& t) { t.keys = {KeyCombo{11, 0}, KeyCombo{8, KeyCombo::shift}}; }),
     "d:a u:a", "dn:b* up:b* dn:c+shift* up:c+shift*"},
    {"two lines of text with one return",
     with(RemapTargetKind::text, [](RemapTarget& t) { t.text = "ab\ncd"; }), "d:a u:a",
     "tx:ab* dn:return* up:return* tx:cd*"},
    {"date placeholders are filled in",
     with(RemapTargetKind::text, [](RemapTarget& t) { t.text = "{日時:yyyy}年"; }), "d:a u:a", "tx:2026年*"},
    {"an empty line posts no text", with(RemapTargetKind::text, [](RemapTarget& t) { t.text = "a\n\nb"; }),
     "d:a u:a", "tx:a* dn:return* up:return* dn:return* up:return* tx:b*"},
    {"scroll down three lines", with(RemapTargetKind::scroll, [](RemapTarget& t) { t.direction = Direction::down; }),
     "d:a u:a", "sc:-3*"},
    {"scroll right five", with(RemapTargetKind::scroll, [](RemapTarget& t) {
         // Horizontal scrolling is negative to the right, so 5 is posted as -5; the next row gives
         // +2 for left.
         t.direction = Direction::right;
         t.amount = 5;
     }),
     "d:a u:a", "sch:-5*"},
    {"scroll up and left are positive", with(RemapTargetKind::scroll, [](RemapTarget& t) {
         t.direction = Direction::left;
         t.amount = 2;
     }),
     "d:a u:a", "sch:2*"},
    {"a huge scroll is clamped", with(RemapTargetKind::scroll, [](RemapTarget& t) {
         t.direction = Direction::up;
         // 2^40 does not fit in 32 bits, and its low 32 bits are all zero, so plain truncation
         // would scroll by nothing. The amount is held at 2147483647 instead.
         t.amount = std::int64_t{1} << 40;
     }),
     "d:a u:a", "sc:2147483647*"},
    {"move up ten pixels", with(RemapTargetKind::move, [](RemapTarget& t) {
         t.direction = Direction::up;
         // The pointer starts at 100,100 and y grows downwards, so moving up by 10 gives y = 90.
         t.amount = 10;
     }),
     "d:a u:a", "mv:100,90*"},
    {"move right", with(RemapTargetKind::move, [](RemapTarget& t) {
         t.direction = Direction::right;
         // Only x changes here: 100 + 7 = 107.
         t.amount = 7;
     }),
     "d:a u:a", "mv:107,100*"},
    {"a click is down and up", with(RemapTargetKind::click, [](RemapTarget& t) { t.button = ClickButton::back; }),
     "d:a u:a", "cd:back* cu:back*"},
    {"modifiers alone do nothing", modsTarget(KeyCombo::shift), "d:a u:a", ""},
    {"none does nothing", of(RemapTargetKind::none), "d:a u:a", ""},
    {"a palette is toggled", with(RemapTargetKind::palette, [](RemapTarget& t) { t.palette = kId; }), "d:a u:a",
     "ho:palette:E621E1F8-C36C-495A-93FC-0C247A3E6E5F"},
    {"a macro runs with the key as its trigger", with(RemapTargetKind::macro, [](RemapTarget& t) { t.macro = kId; }),
     "d:a u:a", "ho:macro:E621E1F8-C36C-495A-93FC-0C247A3E6E5F:キー"},
    {"the macro finder", of(RemapTargetKind::macroFinder), "d:a u:a", "ho:finder"},
    {"the clipboard picker", of(RemapTargetKind::clipboard), "d:a u:a", "ho:clipboard"},
    {"a window placement cycles", with(RemapTargetKind::window, [](RemapTarget& t) { t.window = WindowAction::maximize; }),
     "d:a u:a", "ho:window:maximize"},
    {"a menu item", with(RemapTargetKind::menu, [](RemapTarget& t) { t.menu = {"ファイル", "保存"}; }), "d:a u:a",
     "ho:menu:ファイル>保存"},
    {"steps run as a task", with(RemapTargetKind::steps, [](RemapTarget& t) {
         t.steps = {AfterStep::make(AfterStep::Kind::text, std::nullopt, "x")};
     }),
     "d:a u:a", "ho:steps"},
    {"a heading toggle", with(RemapTargetKind::heading, [](RemapTarget& t) { t.amount = 2; }), "d:a u:a",
     "ho:heading:2"},
    {"volume up is a media key", systemTarget(SystemAction::volumeUp), "d:a u:a", "media:soundUp"},
    {"play is a media key", systemTarget(SystemAction::playPause), "d:a u:a", "media:play"},
    {"keyboard light down", systemTarget(SystemAction::kbdLightDown), "d:a u:a", "media:illuminationDown"},
    {"spotlight is command space", systemTarget(SystemAction::spotlight), "d:a u:a", "dn:space+cmd* up:space+cmd*"},
    {"lock screen", systemTarget(SystemAction::lockScreen), "d:a u:a", "dn:q+ctrl+cmd* up:q+ctrl+cmd*"},
    {"area screenshot", systemTarget(SystemAction::screenshotArea), "d:a u:a", "dn:4+shift+cmd* up:4+shift+cmd*"},
    {"screenshot tool", systemTarget(SystemAction::screenshotTool), "d:a u:a", "dn:5+shift+cmd* up:5+shift+cmd*"},
    {"notification center is fn N", systemTarget(SystemAction::notificationCenter), "d:a u:a", "dn:n+fn* up:n+fn*"},
    {"quick note is fn Q", systemTarget(SystemAction::quickNote), "d:a u:a", "dn:q+fn* up:q+fn*"},
    {"the pause is toggled", systemTarget(SystemAction::togglePause), "d:a u:a", "ho:togglePause"},
};

class KeyTapFiring : public ::testing::TestWithParam<FireCase> {};

TEST_P(KeyTapFiring, PostsOrHandsOver) {
    Harness h;
    // The setup has to succeed before the output means anything, above all for the rows that
    // expect no output at all.
    ASSERT_TRUE(h.configure({rule("a", T::press, GetParam().target)}));
    EXPECT_EQ(h.play(GetParam().script), GetParam().expect);
}

// GoogleTest accepts only ASCII letters, digits and underscores in these names, so other
// characters are replaced. The names must also be unique, so two rows may not differ in spaces or
// punctuation alone.
INSTANTIATE_TEST_SUITE_P(Table, KeyTapFiring, ::testing::ValuesIn(kFire), [](const auto& info) {
    std::string n;
    // The cast is needed because std::isalnum is undefined for negative values, which a plain char
    // can hold.
    for (char c : std::string(info.param.name)) n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return n;
});

TEST(KeyTapFiringExtras, LongTextIsPostedInRunsOfTwenty) {
    Harness h;
    // 45 characters are posted as 20 + 20 + 5.
    h.configure({rule("a", T::press, with(RemapTargetKind::text, [](RemapTarget& t) { t.text = std::string(45, 'x'); }))});
    const std::string expect = "tx:" + std::string(20, 'x') + "* tx:" + std::string(20, 'x') + "* tx:xxxxx*";
    EXPECT_EQ(h.play("d:a u:a"), expect);
}

TEST(KeyTapFiringExtras, PaletteAndMacroWithoutTheirIdDoNothing) {
    Harness h;
    // Fired directly, without a rule, on targets whose id was left unset. The clock runs before
    // the check because hand-offs are deferred; otherwise the list would be empty in either case.
    h.tap->fire(of(RemapTargetKind::palette));
    h.tap->fire(of(RemapTargetKind::macro));
    h.clock.runPending();
    EXPECT_TRUE(h.handoffs.calls.empty());
}

TEST(KeyTapFiringExtras, WindowTargetWaitsForItsFeature) {
    Harness h;
    h.switches().set(Feature::window, false);
    h.configure({rule("a", T::press, of(RemapTargetKind::window))});
    // The empty output says two things: the window action is not handed over, and the a key does
    // not get through as ordinary typing either.
    EXPECT_EQ(h.play("d:a u:a"), "");
}

TEST(KeyTapFiringExtras, FailedHeadingGoesToTheSystemLog) {
    Harness h;
    h.configure({rule("a", T::press, with(RemapTargetKind::heading, [](RemapTarget& t) { t.amount = 1; }))});
    h.play("d:a u:a");
    // The log line joins the fixed message with the reason given by the failed hand-off, and it is
    // the only line written.
    EXPECT_EQ(h.log.lines(), std::vector<std::string>{"Varnok: 見出しを切り替えられませんでした: コピーできませんでした"});
}

TEST(KeyTapFiringExtras, HandOffsRunAfterTheCallback) {
    Harness h;
    h.configure({rule("a", T::press, of(RemapTargetKind::clipboard))});
    // Uses press() and not play(), so that the state between the callback and the next run of the
    // clock can be seen. Slow work inside the callback would hold up keyboard input, so at this
    // point the call is only queued.
    h.press(code("a"), true, false);
    EXPECT_TRUE(h.handoffs.calls.empty());
    h.clock.runPending();
    EXPECT_EQ(h.handoffs.calls, std::vector<std::string>{"clipboard"});
}

TEST(KeyTapFiringExtras, DisplaySleepStartsPmset) {
    Harness h;
    // The harness records the started tool, so no display goes to sleep. The path is absolute and
    // the argument is passed as a list item.
    h.tap->perform(SystemAction::displaySleep);
    ASSERT_EQ(h.tools.invocations.size(), 1u);
    EXPECT_EQ(h.tools.invocations[0].tool, "/usr/bin/pmset");
    EXPECT_EQ(h.tools.invocations[0].args, std::vector<std::string>{"displaysleepnow"});
}

TEST(KeyTapFiringExtras, DockActionsNeedTheDock) {
    Harness h;
    h.tap->perform(SystemAction::showDesktop);
    h.tap->perform(SystemAction::appWindows);
    EXPECT_EQ(h.workspace.dockNotifications,
              (std::vector<std::string>{"com.apple.showdesktop.awake", "com.apple.expose.front.awake"}));
    // Without the Dock the notification is not sent, and the count stays at the two from before.
    h.workspace.dockPresent = false;
    h.tap->perform(SystemAction::appWindows);
    EXPECT_EQ(h.workspace.dockNotifications.size(), 2u);
}

TEST(KeyTapFiringExtras, MediaKeysAreUnmarkedAtTheHardwareLevel) {
    Harness h;
    std::vector<platform::Event> seen;
    // Collects the events as they reach applications, to look at the raw fields that the text form
    // of the other tests leaves out.
    h.events.app = [&](const platform::Event& e, bool) { seen.push_back(e); };
    h.tap->postAux(platform::MediaKey::mute);
    ASSERT_EQ(seen.size(), 2u);
    // Zero means the event does not carry the mark that tells the tap's own events apart.
    EXPECT_EQ(seen[0].sourceUserData, 0);
    // The key code sits in the upper 16 bits and the state below it: 7 * 65536 is 458752, plus
    // 0xA00 for down gives 461312, and 0xB00 for up gives 461568. The order matters, since the
    // down event has to come first.
    EXPECT_EQ(seen[0].data1, 7 * 65536 + 0xA00);
    EXPECT_EQ(seen[1].data1, 7 * 65536 + 0xB00);
    // Subtype 8 is the one macOS uses for the special media keys; data1 is read in this layout
    // only for that subtype.
    EXPECT_EQ(seen[0].subtype, 8);
}

} // namespace
} // namespace varnok
