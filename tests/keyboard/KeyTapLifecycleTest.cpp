// Configuring, stopping and the tap's companions; whatever happens, nothing stays down.

#include "KeyTapHarness.h"

#include <gtest/gtest.h>

#include <random>

namespace varnok {
namespace {

using namespace testing;
using T = RemapTrigger;

// Calls handle directly, since the result and the untouched event are the point here, not the log.
// True lets the event through.
TEST(KeyTapLifecycle, MarkedEventsPassUnchanged) {
    Harness h;
    h.configure({rule("a", T::press, keyTarget("b"))});
    platform::Event e;
    e.type = platform::EventType::keyDown;
    e.keyCode = 0;
    e.sourceUserData = KeyTap::mark;
    const platform::Event before = e;
    EXPECT_TRUE(h.tap->handle(e));
    EXPECT_EQ(e, before);
    // The same event without the mark is swallowed by the rule, which proves that the mark, and
    // not a rule that failed to match, let it pass before.
    e.sourceUserData = 0;
    EXPECT_FALSE(h.tap->handle(e));
}

// Having nothing to do counts as success: configure returns true for the empty set although no tap
// is left.
TEST(KeyTapLifecycle, NothingToDoRemovesTheTap) {
    Harness h;
    EXPECT_TRUE(h.configure({rule("a", T::press, keyTarget("b"))}));
    EXPECT_TRUE(h.tap->hasTap());
    EXPECT_TRUE(h.configure({}));
    EXPECT_FALSE(h.tap->hasTap());
}

// A refusal leaves no tap behind and is not remembered, so the next configure asks the system
// again.
TEST(KeyTapLifecycle, RefusedTapIsTriedAgainLater) {
    Harness h;
    h.events.refuse = true;
    EXPECT_FALSE(h.configure({rule("a", T::press, keyTarget("b"))}));
    EXPECT_FALSE(h.tap->hasTap());
    h.events.refuse = false;
    EXPECT_TRUE(h.configure({rule("a", T::press, keyTarget("b"))}));
    EXPECT_TRUE(h.tap->hasTap());
}

// The new rules go into the tap that already exists. A count of 2 would mean it had been torn down
// and created again, with a gap in which keys could slip by.
TEST(KeyTapLifecycle, ASecondConfigureKeepsTheOneTap) {
    Harness h;
    h.configure({rule("a", T::press, keyTarget("b"))});
    h.configure({rule("a", T::press, keyTarget("c"))});
    EXPECT_EQ(h.events.created, 1);
    EXPECT_EQ(h.play("d:a u:a"), "dn:c* up:c*");
}

TEST(KeyTapLifecycle, ADisabledTapEnablesItselfAgain) {
    Harness h;
    h.configure({rule("a", T::press, keyTarget("b"))});
    platform::Event off;
    off.type = platform::EventType::tapDisabledByTimeout;
    // The notice goes straight to the callback, not through device, because it comes from the
    // system and is nothing the front application should see.
    EXPECT_TRUE(h.events.callback(off));
    EXPECT_EQ(h.play("d:a u:a"), "dn:b* up:b*");
}

// Each rule lacks one thing: it is switched off, has no source key, adds no modifiers, pairs a key
// with itself, or has a good tap part but an empty hold part. configure drops them all, so the
// count is 0 and the key passes as typed.
TEST(KeyTapLifecycle, IncompleteRulesNeverTakeEffect) {
    RemapRule disabled = rule("a", T::press, keyTarget("b"));
    disabled.enabled = false;
    RemapRule noKey = rule("a", T::press, keyTarget("b"));
    noKey.fromCode = RemapRule::unsetCode;
    RemapRule badTarget = rule("a", T::press, modsTarget(0));
    RemapRule samePair = simultaneous("a", "a", keyTarget("b"));
    RemapRule badHold = tapHold("a", keyTarget("b"), modsTarget(0));
    for (const RemapRule& r : {disabled, noKey, badTarget, samePair, badHold}) {
        // A fresh harness for each rule, so that neither the log nor the rules of one case can
        // affect the next.
        Harness h;
        h.configure({r});
        EXPECT_EQ(h.tap->ruleCount(), 0u);
        EXPECT_EQ(h.play("d:a u:a"), "dn:a up:a");
    }
}

// The permission goes before configure, and no rule is then kept, so the key reaches the
// application unmarked.
TEST(KeyTapLifecycle, WithoutAccessibilityNoRuleIsHeld) {
    Harness h;
    h.permissions.set(platform::Permission::accessibility, false);
    h.configure({rule("a", T::press, keyTarget("b"))});
    EXPECT_EQ(h.tap->ruleCount(), 0u);
    EXPECT_EQ(h.play("d:a u:a"), "dn:a up:a");
}

RemapTarget leftClick() {
    RemapTarget t = RemapTarget::make(RemapTargetKind::click);
    t.button = ClickButton::left;
    return t;
}

// What a rule began ends when the rule goes while its key is held, and the key's up is swallowed.
struct EndCase {
    const char* name;
    RemapRule rule;
    // Played without finishing, so a is still down when the interruption comes.
    const char* before;
    // The whole log from the first press to the release of a, including what the script above
    // produced, so a leaked up of a would show here.
    const char* expect;
    // A decision still waiting resolves as its timers and keys decide when its rule goes; only a stop
    // drops it.
    const char* expectAfterStop = nullptr;
};

// The first four have already started something, which must get its matching end. The last three
// are undecided: at 100 ms the tap-or-hold is not yet a hold, so the release still gives c, while
// the pair and the long press replay a.
const EndCase kEnds[] = {
    {"a held key", rule("a", T::hold, keyTarget("lshift")), "d:a t:100", "dn:lshift* up:lshift*"},
    {"a held button", rule("a", T::hold, leftClick()), "d:a", "cd:left* cu:left*"},
    {"the hold part of tap-or-hold", tapHold("a", keyTarget("c"), keyTarget("lctrl")), "d:a t:300",
     "dn:lctrl* up:lctrl*"},
    {"a presentation tool",
     rule("a", T::press, [] {
         // The action keeps its default, which the expected tokens show to be draw.
         RemapTarget t = RemapTarget::make(RemapTargetKind::present);
         return t;
     }()),
     "d:a", "ho:present.down:draw ho:present.up:draw"},
    {"a waiting tap-or-hold", tapHold("a", keyTarget("c"), keyTarget("lctrl")), "d:a t:100", "dn:c* up:c*", ""},
    {"a waiting pair", simultaneous("a", "s", keyTarget("c")), "d:a", "dn:a* up:a*", ""},
    {"a waiting long press", longPress("a", 0.5, keyTarget("c")), "d:a t:100", "dn:a* up:a*", ""},
};

// removeRule installs an unrelated rule, so there is still something to tap for; pause and record
// both come down to an empty rule set. stop is the only one that does not go through configure.
enum class Interrupt { removeRule, stop, pause, record };

class KeyTapEnds : public ::testing::TestWithParam<std::tuple<EndCase, Interrupt>> {};

TEST_P(KeyTapEnds, NothingStaysDown) {
    const auto& [c, how] = GetParam();
    Harness h;
    h.configure({c.rule});
    h.play(c.before, false);
    switch (how) {
    case Interrupt::removeRule: h.configure({rule("x", T::press, keyTarget("y"))}); break;
    case Interrupt::stop: h.tap->stop(); break;
    case Interrupt::pause:
    case Interrupt::record: h.configure({}); break;
    }
    // Runs the hand-offs that the interruption queued, such as the end of a presentation tool,
    // before the key goes up.
    h.clock.runPending();
    // A null expectAfterStop means that stopping gives the same log as the other interruptions. An
    // empty string is a real expectation: the down had been swallowed, so after a stop neither it
    // nor its up may appear.
    EXPECT_EQ(h.play("u:a"), how == Interrupt::stop && c.expectAfterStop ? c.expectAfterStop : c.expect);
    EXPECT_TRUE(h.violations.empty());
    EXPECT_TRUE(h.appKeysDown.empty());
    EXPECT_TRUE(h.appButtonsDown.empty());
}

// Seven cases by four interruptions make 28 tests.
INSTANTIATE_TEST_SUITE_P(Table, KeyTapEnds,
                         ::testing::Combine(::testing::ValuesIn(kEnds),
                                            ::testing::Values(Interrupt::removeRule, Interrupt::stop,
                                                              Interrupt::pause, Interrupt::record)));

// The application never saw a go down, so its up must still be swallowed after the rule has gone.
// Removing the tap together with the rule would let that up through on its own.
TEST(KeyTapLifecycle, TheTapGoesOnceTheOwedKeyUpsHaveCome) {
    Harness h;
    h.configure({rule("a", T::hold, keyTarget("lshift"))});
    h.play("d:a", false);
    h.configure({});
    EXPECT_TRUE(h.tap->hasTap());   // still owed the key up of a
    h.play("u:a");
    EXPECT_FALSE(h.tap->hasTap());
    // play returns the whole log, so the earlier tokens have to go before the next comparison.
    h.out.clear();
    EXPECT_EQ(h.play("d:a u:a"), "dn:a up:a");
}

// Without the stop, the single tap would be replayed as dn:a* up:a* once the interval ran out.
// After it, a full second passes and nothing comes.
TEST(KeyTapLifecycle, StopCancelsAWaitingDoubleTap) {
    Harness h;
    h.configure({rule("a", T::double_, keyTarget("b"))});
    h.play("d:a u:a", false);
    h.tap->stop();
    EXPECT_EQ(h.play("t:1000"), "");
}

// s is first tapped at 300 ms and again at 600 ms. The timer started for a at 0 may come due
// between the two, and if it were taken for s's timer it would replay s and lose the double tap.
TEST(KeyTapLifecycle, ALateTimerDoesNotActOnANewerDecision) {
    Harness h;
    h.configure({rule("a", T::double_, keyTarget("b")), rule("s", T::double_, keyTarget("c"))});
    // a's wait is resolved by s; s's own wait must run its full interval.
    EXPECT_EQ(h.play("d:a u:a t:300 d:s u:s t:300 d:s u:s"), "dn:a* up:a* dn:c* up:c*");
}

TEST(KeyTapLifecycle, ClickSeenOnlyByTheWindowDragSpoilsALoneTap) {
    Harness h;
    h.configure({rule("lcmd", T::alone, keyTarget("esc"))});
    h.play("d:lcmd", false);
    // This click never came through the tap as an event, so the tap has to be told of it;
    // otherwise the release of command would count as a lone tap and send esc.
    h.tap->noteClickFromWindowDrag();
    EXPECT_EQ(h.play("u:lcmd"), "dn:lcmd up:lcmd");
}

// Either key of a pair counts, not just the first, and a rule that is switched off does not.
TEST(KeyTapCompanions, UsesCaps) {
    EXPECT_TRUE(KeyTap::usesCaps({rule("caps", T::press, keyTarget("esc"))}));
    EXPECT_TRUE(KeyTap::usesCaps({simultaneous("a", "caps", keyTarget("esc"))}));
    RemapRule off = rule("caps", T::press, keyTarget("esc"));
    off.enabled = false;
    EXPECT_FALSE(KeyTap::usesCaps({off, rule("a", T::press, keyTarget("esc"))}));
}

TEST(KeyTapCompanions, DrawKeyPass) {
    using namespace platform::EventFlags;
    struct Row {
        std::int64_t code;
        std::uint64_t flags;
        // With true, even a plain key that would pass otherwise does not, as the last row shows
        // against the first.
        bool present;
        bool pass;
    };
    // Plain and shifted keys pass. Command lets codes 6 and 1 through but not 8, control and
    // option do not let even code 0 through, and codes 57 and 96 stay with the rules without any
    // modifier.
    const Row rows[] = {
        {0, 0, false, true},           {0, shift, false, true},        {6, command, false, true},
        {1, command, false, true},     {0, control, false, false},     {0, option, false, false},
        {8, command, false, false},    {57, 0, false, false},          {96, 0, false, false},
        {0, 0, true, false},
    };
    for (const auto& r : rows) EXPECT_EQ(DrawKeyPass::shouldPass(r.code, r.flags, r.present), r.pass) << r.code;
}

// Counts distinct names: a second keyboard of the same name adds nothing, an empty name is
// ignored, and a list that could not be read gives 0.
TEST(KeyTapCompanions, ConnectedKeyboardKinds) {
    EXPECT_EQ(Keyboards::connectedKinds(std::vector<std::string>{"Apple Internal Keyboard", "HHKB"}), 2);
    EXPECT_EQ(Keyboards::connectedKinds(std::vector<std::string>{"Apple Internal Keyboard", "HHKB", "HHKB"}), 2);
    EXPECT_EQ(Keyboards::connectedKinds(std::vector<std::string>{"", "HHKB"}), 1);
    EXPECT_EQ(Keyboards::connectedKinds(std::nullopt), 0);
}

// flags turns combo modifiers into event flags, and combo goes the other way. With an arrow key
// the fn flag says nothing about the fn key, so it is dropped there, while key 3 keeps it.
TEST(KeyTapCompanions, FlagsAndCombos) {
    EXPECT_EQ(KeyTap::flags(KeyCombo::command | KeyCombo::shift | KeyCombo::fn), 0x100000u | 0x20000u | 0x800000u);
    EXPECT_EQ(KeyTap::combo(3, 0x800000 | 0x40000), (KeyCombo{3, KeyCombo::fn | KeyCombo::control}));
    EXPECT_EQ(KeyTap::combo(123, 0x800000), (KeyCombo{123, 0}));   // the arrows always carry fn
}

// Random scripts over one rule set, with rule changes, pauses and recording in between: every key and
// button the program pressed down has been released at the end, and no up came without its down.
TEST(KeyTapInvariant, EverythingPressedIsReleased) {
    // The rules overlap on purpose: g has both a double and a press, j is half of a pair and also
    // a layer key's partner, and lcmd has a lone-tap rule while the caps rule requires it.
    const std::vector<RemapRule> full{
        rule("a", T::hold, keyTarget("lshift")),
        rule("s", T::hold, leftClick()),
        tapHold("d", keyTarget("c"), keyTarget("lctrl")),
        tapHold("f", keyTarget("v"), modsTarget(KeyCombo::option)),
        rule("g", T::double_, keyTarget("b")),
        rule("g", T::press, keyTarget("n")),
        simultaneous("j", "k", keyTarget("esc")),
        longPress("l", 0.5, keyTarget("m")),
        rule("lcmd", T::alone, keyTarget("esc")),
        rule("rcmd", T::double_, keyTarget("tab")),
        rule("j", T::press, keyTarget("left"), SideMod::kana),
        rule("h", T::press, RemapTarget::make(RemapTargetKind::present)),
        rule("ropt", T::hold, modsTarget(KeyCombo::control)),
        rule("caps", T::press, keyTarget("esc"), SideMod::lcmd),
    };
    const std::vector<std::string> keys{"a", "s", "d", "f", "g", "j", "k", "l", "h", "x", "kana", "lcmd", "rcmd", "ropt", "lshift", "fn", "caps"};
    // A fixed seed gives the same scripts on every run. The draws use the generator's raw output
    // with %, and the standard fixes that output, so they do not depend on the library either.
    std::mt19937 rng(20261216);
    for (int round = 0; round < 500; ++round) {
        Harness h;
        h.fnCombos = {KeyCombo{3, KeyCombo::fn}, KeyCombo{7, KeyCombo::fn}};
        h.allCombos = h.fnCombos;
        h.allCombos.insert(KeyCombo{7, KeyCombo::control});
        // Even rounds send Caps Lock as F18 and odd ones as itself. The choice holds for a whole
        // round, so a down and its up have the same code.
        h.capsMapped = round % 2 == 0;
        h.configure(full);
        // Keys the script has pressed, so that downs and ups alternate. Rule changes and stops
        // leave it alone, because the finger is still on the key.
        std::set<std::string> down;
        std::string script;   // for the failure message
        auto act = [&](const std::string& s) {
            script += s + " ";
            h.step(s);
        };
        for (int step = 0; step < 30; ++step) {
            // Out of 20: eight press or release a key, two repeat one, five wait, one each
            // installs some rules, none or all, one stops the tap and one clicks.
            const int what = static_cast<int>(rng() % 20);
            const std::string& k = keys[rng() % keys.size()];
            if (what < 8) {
                if (!down.contains(k)) {
                    act("d:" + k);
                    down.insert(k);
                } else {
                    act("u:" + k);
                    down.erase(k);
                }
            } else if (what < 10) {
                // Modifier keys are left out because press would send a second flag change for
                // them, not a repeat.
                if (down.contains(k) && k != "lcmd" && k != "rcmd" && k != "ropt" && k != "lshift" && k != "fn") act("r:" + k);
            } else if (what < 15) {
                // Between 10 and 409 ms, so waits end on either side of the short windows, and
                // several in a row can complete a long press.
                act("t:" + std::to_string(10 + rng() % 400));
            } else if (what == 15) {
                std::vector<RemapRule> some;
                for (const auto& r : full)
                    if (rng() % 2) some.push_back(r);
                h.configure(some);
                script += "[" + std::to_string(some.size()) + " rules] ";
            } else if (what == 16) {
                h.configure({});   // paused, or a key being recorded
                script += "[no rules] ";
            } else if (what == 17) {
                h.configure(full);
                script += "[all rules] ";
            } else if (what == 18) {
                h.tap->stop();
                script += "[stop] ";
            } else {
                act("c:left");
            }
        }
        // An empty script still releases every key and runs every timer, which is the state the
        // checks need.
        h.play("");
        // The message is only built when the check fails, so front() is not reached on an empty
        // list.
        ASSERT_TRUE(h.violations.empty()) << "round " << round << ": " << h.violations.front() << "\n" << script << "\n" << h.joined();
        ASSERT_TRUE(h.appKeysDown.empty()) << "round " << round << ": " << keyName(*h.appKeysDown.begin()) << "\n"
                                           << script << "\n" << h.joined();
        ASSERT_TRUE(h.appButtonsDown.empty()) << "round " << round << "\n" << h.joined();
    }
}

} // namespace
} // namespace varnok

namespace varnok {
namespace {

using namespace testing;

// A key that went down before the tap or its rule existed keeps its repeats and its up at the
// application, whatever the rules have become.
TEST(KeyTapLifecycle, KeysHeldFromBeforeStayWithTheApplication) {
    struct Row {
        const char* name;
        // The rules installed while the keys are already down.
        std::vector<RemapRule> later;
        // Also registers fn with key 3 as a launcher combo before the second configure.
        bool fnLauncher;
        const char* before;
        const char* after;
        const char* expect;
    };
    const Row rows[] = {
        {"a tap-or-hold rule", {tapHold("x", keyTarget("c"), keyTarget("d"))}, false, "d:x", "r:x u:x",
         "dn:x rp:x up:x"},
        {"a layer rule", {rule("j", RemapTrigger::press, keyTarget("left"), SideMod::kana)}, false, "d:kana",
         "r:kana u:kana", "dn:kana rp:kana up:kana"},
        {"a launcher key", {}, true, "d:fn d:f", "u:f u:fn", "dn:fn dn:f+fn up:f+fn up:fn"},
    };
    for (const auto& r : rows) {
        Harness h;
        // With no rules there is no tap, so the first downs go straight to the application. It
        // therefore has to get their repeats and ups as well; if a new rule swallowed an up, the
        // key would stay down there.
        h.configure({});
        h.play(r.before, false);
        if (r.fnLauncher) h.fnCombos = {KeyCombo{3, KeyCombo::fn}};
        h.configure(r.later);
        EXPECT_EQ(h.play(r.after), r.expect) << r.name;
        EXPECT_TRUE(h.violations.empty()) << r.name;
    }
}

} // namespace
} // namespace varnok
