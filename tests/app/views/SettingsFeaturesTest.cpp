/*
 * Exercises the features page of the settings window and the pause section inside it by clicking
 * the real controls. A click travels through the preferences or the model to the stored defaults,
 * and the page follows the changed value; the tests read both ends. Actions that belong to other
 * windows only leave their name in `calls`. No event loop runs in between, so the page has to be
 * up to date as soon as a click or a `set` returns.
 */
#include "SettingsFixture.h"

#include "app/views/settings/SettingsFeaturesPage.h"
#include "app/views/settings/SettingsPauseSection.h"
#include "app/views/settings/SettingsRows.h"
#include "app/views/settings/SwitchToggle.h"
#include "look/ActionButton.h"
#include "look/ThemeLabel.h"
#include "remap/RemapTarget.h"

#include <QCheckBox>

namespace varnok::testing {
namespace {

class SettingsFeaturesTest : public SettingsFixture {
protected:
    // Opens the window on the first call and returns the same page afterwards. `page` casts
    // without a check, so the tab and the page type must belong together.
    SettingsFeaturesPage& features() {
        if (!window) open(SettingsTab::features);
        return page<SettingsFeaturesPage>(SettingsTab::features);
    }
    // Leaves a single feature on. The test override is dropped first so that the switches follow
    // the preferences. The assertion ends only this helper when it fails; the calling test goes
    // on.
    void onlyOn(Feature keep) {
        std::set<Feature> off;
        for (Feature f : allCases<Feature>())
            if (f != keep) off.insert(f);
        switches->testOverride.reset();
        for (Feature f : allCases<Feature>()) prefs->setFeature(f, f == keep);
        ASSERT_EQ(prefs->disabledFeatures.get(), off);
    }
};

TEST_F(SettingsFeaturesTest, EachFeatureHasARowWithItsPurposeAndADividerButTheLast) {
    SettingsFeaturesPage& p = features();
    for (Feature f : allCases<Feature>()) {
        const auto& r = p.row(f);
        EXPECT_EQ(r.title->text(), label(f));
        EXPECT_EQ(r.purpose->text(), purpose(f));
        EXPECT_EQ(r.state->text(), "オン");
        EXPECT_TRUE(r.toggle->isChecked());
        EXPECT_TRUE(r.toggle->isEnabled());
        EXPECT_EQ(r.toggle->toolTip().toStdString(), label(f) + "をオフにする");
        // Clipboard is the last row, and a divider under it would separate nothing.
        EXPECT_EQ(r.divider == nullptr, f == Feature::clipboard);
    }
    // The loop compares the page with `purpose()` itself, so one text is spelled out here to pin
    // the actual wording.
    EXPECT_EQ(p.row(Feature::swap).purpose->text(),
              "キーを別のキー・修飾キーに変える（ハイパーキー・英数／かなの入れ替えなど）");
}

// What is stored is the set of features that are off, under their plain names. An empty set
// therefore means that everything is on.
TEST_F(SettingsFeaturesTest, SwitchingOffIsStoredAndShownAtOnce) {
    SettingsFeaturesPage& p = features();
    p.row(Feature::palette).toggle->click();
    EXPECT_EQ(prefs->disabledFeatures.get(), std::set<Feature>{Feature::palette});
    EXPECT_EQ(services.defaults.stringArray("disabledFeatures"), std::vector<std::string>{"palette"});
    const auto& r = p.row(Feature::palette);
    EXPECT_EQ(r.state->text(), "オフ");
    EXPECT_FALSE(r.toggle->isChecked());
    EXPECT_EQ(r.icon->color(), Theme::sub);
    EXPECT_EQ(r.toggle->toolTip().toStdString(), "パレットをオンにする");
}

// At least one feature has to stay on, so the switch of the last one is disabled and its tooltip
// gives the reason. The other switches stay usable, as they can only add a feature.
TEST_F(SettingsFeaturesTest, TheLastFeatureOnCannotBeSwitchedOff) {
    SettingsFeaturesPage& p = features();
    onlyOn(Feature::window);
    const auto& last = p.row(Feature::window);
    EXPECT_FALSE(last.toggle->isEnabled());
    EXPECT_EQ(last.toggle->toolTip().toStdString(), "すべてはオフにできません");
    last.toggle->click();   // a disabled switch takes no click
    EXPECT_FALSE(prefs->disabledFeatures.get().count(Feature::window));
    for (Feature f : allCases<Feature>()) {
        EXPECT_EQ(p.row(f).toggle->isEnabled(), f != Feature::window);
    }

    // With macro on there are two features, so either may go off again and the lock on the window
    // feature is lifted.
    p.row(Feature::macro).toggle->click();
    EXPECT_TRUE(last.toggle->isEnabled());
    EXPECT_TRUE(p.row(Feature::macro).toggle->isEnabled());
    EXPECT_EQ(last.toggle->toolTip().toStdString(), "ウインドウをオフにする");
}

TEST_F(SettingsFeaturesTest, SwitchingRemapOffShowsTheWarning) {
    SettingsFeaturesPage& p = features();
    // `isVisibleTo` asks whether the warning would show if the page did, so the result does not
    // depend on the state of the window around it.
    EXPECT_FALSE(p.remapWarning()->isVisibleTo(&p));
    p.row(Feature::remap).toggle->click();
    EXPECT_TRUE(p.remapWarning()->isVisibleTo(&p));
    p.row(Feature::remap).toggle->click();
    EXPECT_FALSE(p.remapWarning()->isVisibleTo(&p));
}

TEST_F(SettingsFeaturesTest, TheOnboardingButtonsOpenTheOnboarding) {
    SettingsFeaturesPage& p = features();
    p.onboardingButton()->click();
    EXPECT_EQ(calls, std::vector<std::string>{"showOnboarding"});
}

// --- the pause section ---

RemapTarget togglePause() {
    RemapTarget t = RemapTarget::make(RemapTargetKind::system);
    t.system = SystemAction::togglePause;
    return t;
}

// The rule is made without a target and gets the pause action afterwards; `enabled` is the part
// the tests vary.
RemapRule pauseRule(bool enabled) {
    RemapRule r = RemapRule::make(enabled, 79, 0, RemapTrigger::press);   // F18
    r.target = togglePause();
    return r;
}

// One button serves both directions. Its title names what the next click will do, while the text
// and the icon tell the present state.
TEST_F(SettingsFeaturesTest, ThePauseButtonTogglesThePause) {
    SettingsPauseSection& s = *features().pause();
    EXPECT_EQ(s.stateText()->text(), "動いています");
    EXPECT_EQ(s.stateIcon()->name(), "check_circle");
    EXPECT_EQ(s.pauseButton()->title(), "一時停止");
    s.pauseButton()->click();
    EXPECT_TRUE(model->paused.get());
    EXPECT_EQ(s.stateText()->text(), "一時停止しています");
    EXPECT_EQ(s.stateIcon()->name(), "pause_circle");
    EXPECT_EQ(s.stateIcon()->color(), Theme::warn);
    EXPECT_EQ(s.pauseButton()->title(), "再開");
    s.pauseButton()->click();
    EXPECT_FALSE(model->paused.get());
    EXPECT_EQ(s.stateText()->text(), "動いています");
}

TEST_F(SettingsFeaturesTest, OnlyEnabledPauseRulesAreListed) {
    SettingsPauseSection& s = *features().pause();
    EXPECT_TRUE(s.shownKeys().empty());
    EXPECT_TRUE(s.noKeysNote()->isVisibleTo(&s));

    // Four rules go in and two come out. `off` is disabled and the plain key rule has nothing to
    // do with pausing; `held` has the pause on its hold side and `tapped` on its tap side, so both
    // sides of a tap-hold rule have to be searched. The list keeps the order of the rules.
    RemapRule off = pauseRule(false);
    RemapRule held = RemapRule::make(true, 80, 0, RemapTrigger::tapHold);
    held.target.key = KeyCombo{53, 0};
    held.holdTarget = togglePause();
    RemapRule tapped = RemapRule::make(true, 81, 0, RemapTrigger::tapHold);
    tapped.target = togglePause();
    model->rules.set({off, keyRule(0, 11), held, tapped});
    ASSERT_EQ(s.shownKeys().size(), 2u);
    EXPECT_EQ(s.shownKeys()[0], std::make_pair(held.fromText(), held.triggerText()));
    EXPECT_EQ(s.shownKeys()[1], std::make_pair(tapped.fromText(), tapped.triggerText()));
    EXPECT_FALSE(s.noKeysNote()->isVisibleTo(&s));

    // Changes the rule in place through `modify`, so the section must also react to an edit inside
    // the list and not just to a new list. The first rule now counts too, which makes three.
    model->rules.modify([](std::vector<RemapRule>& rules) { rules[0].enabled = true; });
    EXPECT_EQ(s.shownKeys().size(), 3u);

    s.addKeyButton()->click();
    EXPECT_EQ(calls, std::vector<std::string>{"addPauseKey"});
}

TEST_F(SettingsFeaturesTest, ScopeAndNoticeAreStoredAtOnce) {
    SettingsPauseSection& s = *features().pause();
    ASSERT_EQ(s.scopeTiles().size(), 2u);
    EXPECT_EQ(s.scopeTiles()[0]->label(), "ランチャーと自動の動き");
    EXPECT_EQ(s.scopeTiles()[1]->label(), "すべての機能");
    EXPECT_EQ(s.scopeTiles()[1]->note(), note(PauseScope::all));
    s.scopeTiles()[1]->click();
    EXPECT_EQ(services.defaults.string("pauseScope"), "all");
    EXPECT_TRUE(s.scopeTiles()[1]->selected());
    EXPECT_FALSE(s.scopeTiles()[0]->selected());

    // The starting value is read and not assumed, so the check holds whichever way the notice is
    // set by default.
    const bool before = prefs->pauseNotify.get();
    s.notifyBox()->click();
    EXPECT_EQ(services.defaults.boolValue("pauseNotify"), !before);
}

} // namespace
} // namespace varnok::testing
