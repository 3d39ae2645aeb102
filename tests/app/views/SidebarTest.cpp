/*
 * Tests the feature sidebar over a real model, with simulated counts and callbacks. The sidebar
 * takes its rows from the feature switches, its status texts from the model and its folded state
 * from the stored defaults. The tests change those sources after the sidebar is built and expect
 * it to follow without being rebuilt. Clicks go the other way: a row writes the selected feature
 * into the model, and the fold button writes the user's choice into the defaults.
 */
#include "app/views/main/FeatureSidebar.h"

#include "MainWindowTestFixture.h"
#include "app/AppModel.h"
#include "base/L10n.h"



#include <gtest/gtest.h>

namespace varnok {
namespace {

class SidebarTest : public testing::WindowsFixture {
protected:
    // The model and engines have to exist before a sidebar can be built from them, so every test
    // gets them here.
    SidebarTest() { make(); }

    std::unique_ptr<FeatureSidebar> sidebar(bool narrow = false) {
        // The clip count is passed as a function, so a sidebar reads the current value of clips
        // and not the one at its creation. Each call builds a new sidebar over the same model and
        // defaults, which lets a test hold two at once.
        return std::make_unique<FeatureSidebar>(
            FeatureSidebar::Services{model(), engines->prefs, engines->switches, defaults(), [this] { return clips; },
                                     [this] { ++settingsOpened; }},
            narrow);
    }
    void switchOff(std::set<Feature> off) {
        // Writes every feature, including those to be switched on, so a case does not inherit
        // anything from the one before. An empty set switches all on.
        for (const auto& [f, name] : EnumCases<Feature>::cases) engines->prefs.setFeature(f, !off.contains(f));
    }
    std::string status(Feature f) { return FeatureSidebar::status(f, model(), engines->switches, clips); }

    int clips = 0;
    int settingsOpened = 0;
};

TEST_F(SidebarTest, GroupsAndFeaturesInTheirOrderWithoutTheSwitchedOff) {
    using F = Feature;
    using G = FeatureGroup;
    struct Case {
        const char* name;
        std::set<Feature> off;
        std::vector<FeatureGroup> groups;
        std::vector<Feature> features;
    };
    // A group disappears once its last feature is off: without swap, launcher and remap the keys
    // group is gone, while losing remap alone keeps it.
    const Case cases[] = {
        {"all on", {}, {G::keys, G::called, G::behavior},
         {F::swap, F::launcher, F::remap, F::macro, F::palette, F::clipboard, F::window, F::present}},
        {"keys off", {F::swap, F::launcher, F::remap}, {G::called, G::behavior},
         {F::macro, F::palette, F::clipboard, F::window, F::present}},
        {"some off", {F::remap, F::clipboard, F::present}, {G::keys, G::called, G::behavior},
         {F::swap, F::launcher, F::macro, F::palette, F::window}},
        {"all off", {F::swap, F::launcher, F::remap, F::palette, F::macro, F::window, F::present, F::clipboard}, {}, {}},
    };
    auto bar = sidebar();
    for (const Case& c : cases) {
        switchOff(c.off);
        EXPECT_EQ(bar->shownGroups(), c.groups) << c.name;
        EXPECT_EQ(bar->shownFeatures(), c.features) << c.name;
    }
}

TEST_F(SidebarTest, StatusTexts) {
    RemapTarget windowTarget = RemapTarget::make(RemapTargetKind::window);
    RemapTarget swapTarget = RemapTarget::make(RemapTargetKind::key);
    std::vector<RemapRule> rules{RemapRule::make(true, 57, 0, RemapTrigger::press, swapTarget),
                                 RemapRule::make(false, 58, 0, RemapTrigger::press, swapTarget)};
    model().rules.set(rules);
    const std::string off = L("オフ");
    // The expected count comes from the model's own swap section and not from a written 2, so this
    // test does not decide which of the two rules count.
    const std::string swapCount = std::to_string(model().rulesIn(RemapGroup::all(), RemapSection::swap).size());
    EXPECT_EQ(status(Feature::swap), swapCount);
    EXPECT_EQ(status(Feature::launcher), "0");

    // The window feature has no count. It reads as off until either a window setting is on or a
    // rule has a window target, and then its text is empty. The setting is switched off again
    // before the rule is added, so that each cause is tested alone.
    EXPECT_EQ(status(Feature::window), off);
    EXPECT_EQ(FeatureSidebar::spoken(Feature::window, off), L("%@、オフ", label(Feature::window)));
    model().windowSettings.modify([](WindowSettings& s) { s.move = true; });
    EXPECT_EQ(status(Feature::window), "");
    EXPECT_EQ(FeatureSidebar::spoken(Feature::window, ""), "ウインドウ");
    model().windowSettings.modify([](WindowSettings& s) { s.move = false; });
    rules.push_back(RemapRule::make(true, 123, SideMod::lctrl, RemapTrigger::press, windowTarget));
    model().rules.set(rules);
    EXPECT_EQ(status(Feature::window), "");

    // Whether anything is on from the start is left to the model, so the expected text is worked
    // out from its count.
    EXPECT_EQ(status(Feature::present), model().presentOnCount() > 0 ? std::string() : off);

    clips = 4;
    EXPECT_EQ(status(Feature::clipboard), "4");
    // Being switched off wins over the count: the four clips are still there, but the text says
    // off.
    engines->prefs.setFeature(Feature::clipboard, false);
    EXPECT_EQ(status(Feature::clipboard), off);

    // A number gets the counter word in the spoken text, an empty status leaves the bare name, and
    // off is appended as it is.
    EXPECT_EQ(FeatureSidebar::spoken(Feature::macro, "3"), L("%@、%@件", "マクロ", "3"));
}

// The count stands from the start, before the macro page was ever shown, and follows the list.
TEST_F(SidebarTest, TheMacroRowCountsTheMacrosFromTheStart) {
    std::vector<Macro> six;
    for (int i = 0; i < 6; ++i) six.push_back(Macro::make("M" + std::to_string(i)));
    model().macros.set(MacroSeries(six));
    auto bar = sidebar();
    EXPECT_EQ(status(Feature::macro), "6");
    EXPECT_EQ(bar->row(Feature::macro)->status(), "6");
    six.pop_back();
    model().macros.set(MacroSeries(six));
    EXPECT_EQ(bar->row(Feature::macro)->status(), "5");
}

TEST_F(SidebarTest, ClickingARowSelectsItsPaneAndTheButtonOpensTheSettings) {
    auto bar = sidebar();
    bar->row(Feature::palette)->click();
    // The click goes through the model, and the row's selected state has to agree with it.
    EXPECT_EQ(model().feature.get(), Feature::palette);
    EXPECT_TRUE(bar->row(Feature::palette)->selected());
    bar->settingsButton().click();
    EXPECT_EQ(settingsOpened, 1);
}

TEST_F(SidebarTest, NarrowFoldsWithTheFoldButtonDisabledAndKeepsTheUsersChoice) {
    auto bar = sidebar();
    EXPECT_FALSE(bar->folded());
    EXPECT_EQ(bar->width(), FeatureSidebar::openWidth);
    EXPECT_TRUE(bar->row(Feature::launcher)->toolTip().isEmpty());

    // Folding for lack of width is separate from the user's own choice: the stored value stays
    // false, so widening the window opens the sidebar again. The fold button is disabled meanwhile
    // and its tooltip gives the reason. Rows have a tooltip when folded and none when open.
    bar->setNarrow(true);
    EXPECT_TRUE(bar->folded());
    EXPECT_EQ(bar->width(), FeatureSidebar::foldedWidth);
    EXPECT_FALSE(bar->foldButton().isEnabled());
    EXPECT_EQ(bar->foldButton().toolTip().toStdString(), L("窓が狭いので、たたんでいます。窓を広げると開きます"));
    EXPECT_EQ(bar->row(Feature::launcher)->toolTip().toStdString(), FeatureSidebar::spoken(Feature::launcher, "0"));
    EXPECT_FALSE(FeatureSidebar::userCollapsed(defaults()));

    bar->setNarrow(false);
    EXPECT_FALSE(bar->folded());
    EXPECT_TRUE(bar->foldButton().isEnabled());
}

TEST_F(SidebarTest, FoldingIsStoredAndFollowedByEverySidebar) {
    auto bar = sidebar();
    EXPECT_EQ(bar->foldButton().toolTip().toStdString(), L("機能の一覧をたたむ（⌃⌘S）"));
    bar->foldButton().click();
    EXPECT_TRUE(bar->folded());
    EXPECT_TRUE(FeatureSidebar::userCollapsed(defaults()));
    EXPECT_EQ(bar->foldButton().toolTip().toStdString(), L("機能の一覧を表示（⌃⌘S）"));

    // The menu command flips the same stored value; a later sidebar starts folded.
    auto again = sidebar();
    EXPECT_TRUE(again->folded());
    // Neither sidebar is called here. Both unfold because they watch the stored value.
    FeatureSidebar::toggleUserCollapsed(defaults());
    EXPECT_FALSE(bar->folded());
    EXPECT_FALSE(again->folded());
    EXPECT_EQ(defaults().boolValue(FeatureSidebar::collapsedKey), false);
}

} // namespace
} // namespace varnok
