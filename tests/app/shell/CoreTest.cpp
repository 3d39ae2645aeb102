// The production core over the simulated desktop: what the features plug in reaches the key tap,
// the model and the shell from one place.

#include "support/ModelOverDesktop.h"

#include "keyboard/Handoffs.h"

#include <gtest/gtest.h>

namespace varnok::testing {
namespace {

constexpr std::uint32_t f6 = 97;

class CoreTest : public ::testing::Test {
protected:
    // Makes a feature whose plug does nothing but give the recorder's handoffs. The recorder is
    // held by reference, so it must outlive the core that calls make.
    static FeatureMaker handing(handoff::RecordingHandoffs& to) {
        FeatureMaker f;
        f.name = "handoffs";
        f.make = [&to](Core&) {
            FeaturePlug plug;
            plug.handoffs = to.all();
            return plug;
        };
        return f;
    }

    // Declared before over, since over's initialiser takes a reference to it; members are
    // destroyed in reverse order, so it also outlives the core.
    handoff::RecordingHandoffs handoffs;
    ModelOverDesktop over{"varnok-core", {handing(handoffs)}};
};

TEST_F(CoreTest, TheKeyTapGetsEveryProductionLinkAndEveryHandoff) {
    KeyTapLinks& links = over.tap->links();
    // These check only that each link is set. What the window link answers is tested further down.
    EXPECT_TRUE(links.capsMappingApplied);
    EXPECT_TRUE(links.windowFeatureActive);
    EXPECT_TRUE(links.runSteps);
    EXPECT_TRUE(links.toggleHeading);
    EXPECT_TRUE(links.togglePause);

    const handoff::Handoffs want = handoffs.all();
    const handoff::Handoffs& got = links.handoffs;
    // Compared one by one, so a handoff lost on its way from the plug to the key tap is named in
    // the failure.
    EXPECT_EQ(got.palettes, want.palettes);
    EXPECT_EQ(got.macros, want.macros);
    EXPECT_EQ(got.macroFinder, want.macroFinder);
    EXPECT_EQ(got.clipboard, want.clipboard);
    EXPECT_EQ(got.windows, want.windows);
    EXPECT_EQ(got.present, want.present);
    EXPECT_EQ(got.menus, want.menus);
    EXPECT_EQ(got.toast, want.toast);
    // One toast for the engine and the model.
    EXPECT_EQ(over.core->modelLinks().toast, want.toast);
}

TEST_F(CoreTest, AWindowTargetReachesTheWindowHandoffOnlyWhileTheWindowFeatureIsOn) {
    RemapTarget target = RemapTarget::make(RemapTargetKind::window);
    target.window = WindowAction::rightHalf;
    const RemapRule rule = RemapRule::make(true, f6, 0, RemapTrigger::press, target);

    for (const bool on : {true, false}) {
        // The recorder is shared by both rounds, so the call from the round with the feature on
        // must not be left for the other.
        handoffs.calls.clear();
        over.switches->set(Feature::window, on);
        AppModel& model = over.make();
        model.load();
        model.rules.set({rule});
        // Goes the whole way: the simulated key press meets the rule, and the rule's target ends
        // as a call on the recorder.
        over.desktop.press(f6);
        over.clock.runPending();
        over.desktop.release(f6);
        over.clock.runPending();
        // With the feature on there is exactly one call for the press and release together; with
        // it off there is none.
        EXPECT_EQ(handoffs.calls, (on ? std::vector<std::string>{"window:rightHalf"} : std::vector<std::string>{}))
            << (on ? "on" : "off");
    }
}

TEST_F(CoreTest, TheWindowLinkFollowsTheSwitchAndThePause) {
    KeyTapLinks& links = over.tap->links();
    over.switches->set(Feature::window, true);
    EXPECT_TRUE(links.windowFeatureActive());
    // A pause of the launcher only leaves the windows working.
    over.switches->paused = true;
    EXPECT_TRUE(links.windowFeatureActive());
    over.switches->paused = false;
    // The pause is lifted first, so the false below can only come from the switch.
    over.switches->set(Feature::window, false);
    EXPECT_FALSE(links.windowFeatureActive());
}

TEST(CoreLayers, ALaterFeatureReplacesOnlyWhatItGivesAndTheModesAddUp) {
    SimulatedDesktop simulated;
    handoff::RecordingHandoffs first, second;
    std::vector<std::string> drawn;
    // Builds features that differ in how much they give: all handoffs or the window one alone,
    // plus one snapshot mode each.
    auto feature = [&](handoff::RecordingHandoffs& h, bool windowsOnly, std::string mode) {
        FeatureMaker f;
        f.make = [&h, &drawn, windowsOnly, mode](Core&) {
            FeaturePlug plug;
            plug.handoffs = h.all();
            // Naming only windows leaves the other handoffs empty, and an empty one must not
            // replace what an earlier feature gave.
            if (windowsOnly) plug.handoffs = {.windows = h.all().windows};
            plug.snapshotModes.push_back(
                {mode, [&drawn](const std::string& m, std::function<void(int)> finish) {
                     drawn.push_back(m);
                     finish(0);
                 }});
            return plug;
        };
        return f;
    };
    Core::Options options;
    // The order decides: the second feature comes later, so its window handoff wins.
    options.features = {feature(first, false, "palettedetail"), feature(second, true, "settingdraft:")};
    Core core(simulated.platform, std::move(options));

    EXPECT_EQ(core.handoffs().windows, second.all().windows);
    EXPECT_EQ(core.handoffs().palettes, first.all().palettes);
    // The key tap must see the merged handoffs too, not only a caller that asks the core.
    EXPECT_EQ(core.engines().keyTap.links().handoffs.windows, second.all().windows);

    EXPECT_EQ(core.snapshotMode("settings"), nullptr);
    int status = -1;
    // The first mode matches by its full name. The second was registered as "settingdraft:", so it
    // matches as a prefix, and the draw function still gets the whole text "settingdraft:sample".
    for (const char* mode : {"palettedetail", "settingdraft:sample"}) {
        const SnapshotMode* m = core.snapshotMode(mode);
        ASSERT_NE(m, nullptr) << mode;
        m->draw(mode, [&status](int s) { status = s; });
    }
    EXPECT_EQ(drawn, (std::vector<std::string>{"palettedetail", "settingdraft:sample"}));
    EXPECT_EQ(status, 0);
}

} // namespace
} // namespace varnok::testing
