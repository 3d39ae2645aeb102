/*
 * Drives the first-run onboarding twice over: through the static `Onboarding` functions that
 * decide the fresh feature set, list the permission requests and apply a choice, and through
 * `OnboardingSheet`, which collects that choice. Each test arranges feature switches, rules and
 * stored flags first and builds the sheet afterwards, because the sheet's starting choice comes
 * from that state. Results are then read back from the same model, switches and defaults that the
 * sheet was handed, plus a counter bumped by its closing callback. Time and permissions belong to
 * the simulated desktop, so polling happens only when a test advances the clock or calls
 * `recheck()`.
 */
#include "app/views/onboarding/Onboarding.h"
#include "app/views/onboarding/OnboardingSheet.h"

#include "MainWindowTestFixture.h"
#include "support/SheetChecks.h"
#include "app/AppModel.h"
#include "base/L10n.h"
#include "keyboard/HyperKey.h"
#include "look/ActionButton.h"
#include "look/ThemeLabel.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>

#include <gtest/gtest.h>

namespace varnok {
namespace {

using F = Feature;

// `make()` has to come first in the constructor, since `model()` dereferences the delegate it
// creates. Clearing the rules means that a hyper key found later was put there by the test or by
// the code under test.
class OnboardingTest : public testing::WindowsFixture {
protected:
    OnboardingTest() {
        make();
        model().rules.set({});
    }

    // The sheet has no parent and belongs to the caller. As a local of the test body it is
    // destroyed before the fixture's model, engines and `closed`, which it refers to.
    std::unique_ptr<OnboardingSheet> sheet() {
        return std::make_unique<OnboardingSheet>(
            OnboardingSheet::Services{model(), engines->prefs, engines->switches, defaults(), desktop.permissions,
                                      desktop.workspace, "Varnok"},
            [this] { ++closed; });
    }
    // Reads the effective switches, whereas `setOn` writes the preferences, so a comparison of the
    // two also covers the path between them.
    std::set<Feature> on() const {
        std::set<Feature> out;
        for (const auto& [f, name] : EnumCases<Feature>::cases)
            if (engines->switches.enabled(f)) out.insert(f);
        return out;
    }
    // Writes every feature, the absent ones as off, so nothing from an earlier loop round stays
    // on.
    void setOn(std::set<Feature> features) {
        for (const auto& [f, name] : EnumCases<Feature>::cases) engines->prefs.setFeature(f, features.contains(f));
    }
    // Builds either form of a hyper key rule. With `hold` the modifiers are the rule's own target;
    // with any other trigger the target is a plain key and the modifiers go into `holdTarget`, as
    // in a tap-hold rule that types a key when tapped and acts as the hyper key when held.
    static RemapRule hyperOn(std::uint32_t code, RemapTrigger trigger = RemapTrigger::hold) {
        RemapTarget mods = RemapTarget::make(RemapTargetKind::modifiers);
        mods.mods = KeyCombo::hyper;
        if (trigger == RemapTrigger::hold) return RemapRule::make(true, code, 0, trigger, mods);
        RemapRule r = RemapRule::make(true, code, 0, trigger, RemapTarget::make(RemapTargetKind::key));
        r.holdTarget = mods;
        return r;
    }
    // A key-to-key rule with no modifiers in it. It gives the swap feature something to do without
    // counting as a hyper key.
    static RemapRule swapRule() {
        return RemapRule::make(true, 58, 0, RemapTrigger::press, RemapTarget::make(RemapTargetKind::key));
    }
    // A key that was never stored or was removed reads as not shown.
    bool shownFlag() { return defaults().boolValue(Onboarding::shownKey) == true; }

    int closed = 0;
};

// The macro feature is outside the fresh set, so switching it on between the two calls reveals
// whether the second one applies the set again.
TEST_F(OnboardingTest, AFreshInstallStartsWithTheFreshSetOnceOnly) {
    Onboarding::prepareFresh(model(), engines->prefs, defaults());
    EXPECT_EQ(on(), (std::set<Feature>{F::swap, F::launcher, F::palette}));
    // The user's own choice later is never overridden by another launch.
    engines->prefs.setFeature(F::macro, true);
    Onboarding::prepareFresh(model(), engines->prefs, defaults());
    EXPECT_TRUE(engines->switches.enabled(F::macro));
}

// Any one sign of earlier use is enough to stop the fresh set, so each case sets exactly one of
// the three.
TEST_F(OnboardingTest, PrepareFreshLeavesAnInstallWithDataOrAShownSheetAlone) {
    struct Case {
        const char* name;
        bool shown;
        bool entry;
        bool rule;
    };
    const Case cases[] = {{"shown", true, false, false}, {"an entry", false, true, false}, {"a rule", false, false, true}};
    for (const Case& c : cases) {
        // Both flags are cleared in each round because the defaults outlive it: the shown flag of
        // the first case would otherwise shield the other two, and so would a decision already
        // recorded.
        defaults().remove(Onboarding::shownKey);
        defaults().remove(Onboarding::freshDecidedKey);
        // This set shares no feature with the fresh one, so applying the fresh set by mistake
        // could not go unnoticed.
        setOn({F::remap, F::macro});
        if (c.shown) defaults().set(Onboarding::shownKey, true);
        model().loadSample(c.entry ? std::vector<LaunchEntry>{LaunchEntry{}} : std::vector<LaunchEntry>{});
        model().rules.set(c.rule ? std::vector<RemapRule>{swapRule()} : std::vector<RemapRule>{});
        Onboarding::prepareFresh(model(), engines->prefs, defaults());
        EXPECT_EQ(on(), (std::set<Feature>{F::remap, F::macro})) << c.name;
    }
}

// Requests are grouped by permission, each with the names of what needs it. A missing hyper choice
// means keeping the present key and still needs accessibility, unlike `HyperKey::none`. With
// macro, launcher and caps, accessibility lists the hyper key and macro, screen capture lists
// macro alone, and the launcher adds no reason of its own.
TEST_F(OnboardingTest, PermissionRequests) {
    using Req = Onboarding::PermissionRequest;
    const auto ax = PermissionItem::accessibility;
    struct Case {
        const char* name;
        std::set<Feature> features;
        std::optional<HyperKey> hyper;
        std::vector<Req> expected;
    };
    const Case cases[] = {
        {"fresh", {F::launcher, F::palette}, HyperKey::caps, {{ax, {"ハイパーキー", "パレット"}}}},
        {"macro too", {F::macro, F::launcher}, HyperKey::caps,
         {{ax, {"ハイパーキー", "マクロ"}}, {PermissionItem::screenCapture, {"マクロ"}}}},
        {"keep the present key", {}, std::nullopt, {{ax, {"ハイパーキー"}}}},
        {"launcher without a hyper key", {F::launcher}, HyperKey::none, {}},
        {"nothing", {}, HyperKey::none, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Onboarding::permissions(c.features, c.hyper), c.expected) << c.name;
}

TEST_F(OnboardingTest, TheSheetOfAFreshInstall) {
    desktop.permissions.set(platform::Permission::accessibility, false);
    Onboarding::prepareFresh(model(), engines->prefs, defaults());
    auto s = sheet();
    // Swap is on after `prepareFresh` but is not among the selected features; the hyper key choice
    // stands for it. That is why the status line below counts 2 and not 3.
    EXPECT_EQ(s->choice().selected, (std::set<Feature>{F::launcher, F::palette}));
    EXPECT_EQ(s->choice().hyper, HyperKey(HyperKey::caps));
    ASSERT_EQ(s->requests().size(), 1u);
    EXPECT_TRUE(s->launcherLineShown());
    EXPECT_EQ(s->statusText(), L("機能を %@ つ選んでいます", "2"));

    // Macro needs screen capture besides accessibility, which takes the list from one request to
    // two. The second toggle undoes the first and brings it back to one.
    s->toggleFeature(F::macro);
    EXPECT_EQ(s->requests().size(), 2u);
    s->toggleFeature(F::macro);
    EXPECT_EQ(s->requests().size(), 1u);
}

// A sheet of the main window with the welcome title it is given.
TEST_F(OnboardingTest, ItIsASheetOfTheMainWindow) {
    // The window is declared before the sheet that has it as parent. Locals are destroyed in
    // reverse order, so the sheet leaves its parent first and the parent never tries to delete an
    // object on the stack.
    QWidget window;
    window.setWindowTitle("Varnok");
    OnboardingSheet s(OnboardingSheet::Services{model(), engines->prefs, engines->switches, defaults(),
                                                desktop.permissions, desktop.workspace, "Varnok"},
                      {}, &window);
    testing::expectSheet(s, &window, "Varnokへようこそ");
}

// Walks through three states: nothing chosen, where Start is disabled; the launcher without a
// hyper key, which needs no permission and shows no launcher line; and a hyper key alone.
TEST_F(OnboardingTest, TheFooterAndTheEmptyPermissionBox) {
    setOn({F::swap});
    auto s = sheet();
    s->chooseHyper(HyperKey::none);
    EXPECT_EQ(s->permissionBoxText(), L("機能を選ぶと、要る許可がここに出ます。"));
    EXPECT_EQ(s->statusText(), L("機能かハイパーキーを1つ以上選んでください"));
    EXPECT_FALSE(s->startButton().isEnabled());
    s->toggleFeature(F::launcher);
    EXPECT_EQ(s->permissionBoxText(), L("選んだ機能は、許可がなくても使えます。"));
    EXPECT_FALSE(s->launcherLineShown());
    s->toggleFeature(F::launcher);
    // A hyper key is enough to start with, even though the count of features reads 0.
    s->chooseHyper(HyperKey::eisu);
    EXPECT_TRUE(s->startButton().isEnabled());
    EXPECT_EQ(s->statusText(), L("機能を %@ つ選んでいます", "0"));
    EXPECT_EQ(s->hyperNote(), HyperKey(HyperKey::eisu).note());
}

// The fresh choice is launcher and palette; the two toggles make it launcher and window. Swap has
// no tick in the choice, yet it stays on because the caps hyper key is carried out by a remap
// rule, the single one found at the end.
TEST_F(OnboardingTest, StartSwitchesPerTickAppliesTheHyperKeyAndSwapFollowsIt) {
    Onboarding::prepareFresh(model(), engines->prefs, defaults());
    model().showOnboarding.set(true);
    auto s = sheet();
    s->toggleFeature(F::palette);
    s->toggleFeature(F::window);
    s->startButton().click();
    EXPECT_TRUE(shownFlag());
    EXPECT_FALSE(model().showOnboarding.get());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(on(), (std::set<Feature>{F::swap, F::launcher, F::window}));
    ASSERT_EQ(model().rules->size(), 1u);
    EXPECT_EQ(HyperKey::current(model().rules.get()), HyperKey(HyperKey::caps));
}

// Choosing no hyper key removes the hyper rule on 57. In the first case that leaves no rules, so
// swap goes off; in the second the key swap remains and keeps the feature on.
TEST_F(OnboardingTest, StartWithoutAHyperKeyAndWithoutASwapRuleSwitchesSwapOff) {
    struct Case {
        const char* name;
        std::vector<RemapRule> rules;
        bool swapOn;
    };
    const Case cases[] = {
        {"nothing left", {hyperOn(57)}, false},
        {"a key swap left", {hyperOn(57), swapRule()}, true},
    };
    for (const Case& c : cases) {
        setOn({F::swap, F::launcher});
        model().rules.set(c.rules);
        Onboarding::start({{F::launcher}, HyperKey::none}, model(), engines->prefs, engines->switches, defaults());
        EXPECT_EQ(engines->switches.enabled(F::swap), c.swapOn) << c.name;
        EXPECT_EQ(HyperKey::current(model().rules.get()), HyperKey(HyperKey::none)) << c.name;
    }
}

// The sheet has no choice of its own for this key, so it reports the name of the key and leaves
// the hyper choice empty. Starting with an empty choice must leave the rule untouched.
TEST_F(OnboardingTest, AHyperKeyOnAnotherKeyIsKeptAsItIs) {
    const RemapRule f13 = hyperOn(105);
    model().rules.set({f13});
    setOn({F::launcher});
    auto s = sheet();
    EXPECT_EQ(s->otherName(), RemapRule::keyText(105));
    EXPECT_EQ(s->choice().hyper, std::nullopt);
    EXPECT_EQ(s->hyperNote(), L("今のハイパーキーをそのまま使います。"));
    s->startNow();
    EXPECT_EQ(model().rules.get(), std::vector<RemapRule>{f13});
    // Only the launcher was on before the start, so swap was switched on here for the sake of the
    // rule that was kept.
    EXPECT_TRUE(engines->switches.enabled(F::swap));
}

// The existing rule differs in form from a plain hold rule but already makes caps a hyper key.
// Comparing the whole list catches both an added rule and a rewritten one, which would lose what
// the key does when tapped.
TEST_F(OnboardingTest, AKeyThatIsAlreadyAHyperKeyGetsNoSecondRule) {
    const RemapRule capsTapHold = hyperOn(57, RemapTrigger::tapHold);
    model().rules.set({capsTapHold});
    Onboarding::start({{F::launcher}, HyperKey::caps}, model(), engines->prefs, engines->switches, defaults());
    EXPECT_EQ(model().rules.get(), std::vector<RemapRule>{capsTapHold});
}

// Each round rebuilds the same starting state, since the flag and the counter keep the result of
// the round before. A count of exactly 1 also rules out a way of closing that reports twice.
TEST_F(OnboardingTest, LaterAndEveryOtherWayOfClosingChangeNothingButTheFlag) {
    enum class Way { later, escape, windowManager };
    for (Way way : {Way::later, Way::escape, Way::windowManager}) {
        defaults().remove(Onboarding::shownKey);
        setOn({F::swap, F::launcher, F::palette});
        model().rules.set({});
        model().showOnboarding.set(true);
        closed = 0;
        auto s = sheet();
        s->show();
        if (way == Way::later) s->laterButton().click();
        if (way == Way::escape) {
            // The key event is sent straight to the sheet, so the test does not depend on keyboard
            // focus under the offscreen platform.
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(s.get(), &esc);
        }
        if (way == Way::windowManager) s->close();
        EXPECT_TRUE(shownFlag());
        EXPECT_FALSE(model().showOnboarding.get());
        EXPECT_EQ(closed, 1);
        EXPECT_FALSE(s->isVisible());
        EXPECT_EQ(on(), (std::set<Feature>{F::swap, F::launcher, F::palette}));
        EXPECT_TRUE(model().rules->empty());
    }
}

TEST_F(OnboardingTest, QuittingTheApplicationIsNoAnswer) {
    model().showOnboarding.set(true);
    auto s = sheet();
    s->show();
    // The quit event must arrive before the close. The same `close()` without it counts as an
    // answer and sets the flag, as the test above shows.
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    s->close();
    EXPECT_FALSE(shownFlag());
    EXPECT_EQ(closed, 0);
}

TEST_F(OnboardingTest, ARefusedRequestShowsTheHintUntilGranted) {
    desktop.permissions.set(platform::Permission::accessibility, false);
    auto s = sheet();
    s->ask(PermissionItem::accessibility);
    EXPECT_TRUE(s->askNote(PermissionItem::accessibility).has_value());
    EXPECT_EQ(desktop.permissions.requests.size(), 1u);
    // `tick()` counts the re-reads. The virtual clock stands still here, so the one step comes
    // from the explicit `recheck()` and not from the timer.
    const int before = s->tick();
    desktop.permissions.set(platform::Permission::accessibility, true);
    s->recheck();
    EXPECT_EQ(s->tick(), before + 1);
}

// The re-read runs on the model's clock every 2 s while the sheet is up, and never after it went.
TEST_F(OnboardingTest, RereadsThePermissionsEveryTwoSecondsOnTheModelsClock) {
    auto s = sheet();
    const int start = s->tick();
    // With a period of 2 s this advances 3 × 2 + 1 = 7 s, which covers the re-reads at 2, 4 and 6
    // s. The upper bound leaves room for one more, but not for a timer running at twice the rate.
    clock.advance(OnboardingSheet::recheckMs / 1000.0 * 3 + 1.0);
    EXPECT_GE(s->tick(), start + 3);
    EXPECT_LE(s->tick(), start + 4);
    QPointer<OnboardingSheet> gone(s.get());
    s.reset();
    clock.advance(10.0);   // a timer of the sheet left behind would reach a deleted sheet here
    EXPECT_FALSE(gone);
}

TEST_F(OnboardingTest, APollRebuildsThePermissionsOnlyWhenTheyChanged) {
    desktop.permissions.set(platform::Permission::accessibility, false);
    auto s = sheet();
    // Finds the button by its text and returns a `QPointer`, which turns null when the button is
    // deleted. The test can thus tell the same button from a new one with the same text.
    auto askButton = [&]() -> QPointer<ActionButton> {
        for (auto* b : s->findChildren<ActionButton*>())
            if (b->text() == QString::fromStdString(L("許可する"))) return b;
        return nullptr;
    };
    const QPointer<ActionButton> shown = askButton();
    ASSERT_TRUE(shown);
    for (int i = 0; i < 3; ++i) s->recheck();
    // A widget released with `deleteLater` lives until its deferred delete event is handled.
    // Without this flush the pointer would still be set even if a poll had replaced the button.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown);

    desktop.permissions.set(platform::Permission::accessibility, true);
    s->recheck();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(shown);
    EXPECT_FALSE(askButton());
}

// A wrapped line asks for its one-line width, so a column laid out by its hints alone comes up short.
TEST_F(OnboardingTest, EveryWrappedTextHasTheHeightItNeedsAtItsWidth) {
    Onboarding::prepareFresh(model(), engines->prefs, defaults());
    auto s = sheet();
    s->show();
    // Handling one batch of events can post more, such as layout requests after a rebuild, so
    // several rounds run before sizes are measured. Deferred deletes are requested by type because
    // the plain call leaves them waiting when no event loop is running.
    auto settle = [&] {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::sendPostedEvents();
        }
    };
    auto check = [&](const char* name) {
        settle();
        int wrapped = 0;
        for (const ThemeLabel* label : s->findChildren<ThemeLabel*>()) {
            // Hidden labels are skipped, since a layout does not keep their size up to date.
            if (!label->wordWrap() || !label->isVisibleTo(s.get())) continue;
            ++wrapped;
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << name << ": " << label->text();
        }
        // Guards against an empty pass: if no label wrapped, the loop would have checked nothing.
        EXPECT_GT(wrapped, 0) << name;
    };
    settle();
    // The reason line of the accessibility request for the fresh choice, with the hyper key and
    // the palette joined into one text. It is looked up by that text, so a change of wording or
    // order fails at the assertion below.
    const std::string reason = L("%@で使います。", "ハイパーキー・パレット");
    const ThemeLabel* reasonLabel = nullptr;
    for (const ThemeLabel* label : s->findChildren<ThemeLabel*>())
        if (label->text() == reason) reasonLabel = label;
    ASSERT_NE(reasonLabel, nullptr);
    EXPECT_GE(reasonLabel->height(), reasonLabel->heightForWidth(reasonLabel->width()));
    check("granted");

    desktop.permissions.set(platform::Permission::accessibility, false);
    s->recheck();
    check("not granted");
    // Macro brings a second permission request with it, so the column has to grow while the sheet
    // is already on screen.
    s->toggleFeature(F::macro);
    s->toggleFeature(F::remap);
    check("more cards");
    s->ask(PermissionItem::accessibility);
    check("refused");
}

} // namespace
} // namespace varnok
