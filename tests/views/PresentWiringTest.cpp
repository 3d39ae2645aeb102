/*
 * Checks that a core given the present feature uses it wherever it asks: for key actions, model
 * links, the question whether window drags are suppressed, snapshot modes and settings panes. The
 * fixture builds the core with that single feature, and the tests go through the core's own
 * accessors. The last test builds a core without features for contrast.
 */
#include "MainWindowTestFixture.h"

#include "app/views/present/PresentPane.h"
#include "app/views/present/PresentWiring.h"
#include "support/ModelOverDesktop.h"

namespace varnok::testing {
namespace {

class PresentWiringTest : public ::testing::Test {
protected:
    PresentWiringTest() { ensureApplication(); }
    ModelOverDesktop m{"varnok-present", {PresentWiring::feature()}};
    // Refers into m, which must stay declared first.
    Core& core = *m.core;
};

TEST_F(PresentWiringTest, TheCentreTakesTheKeysTheSettingsAndTheWindowDragsQuestion) {
    handoff::PresentActions* keys = core.handoffs().present;
    ASSERT_NE(keys, nullptr);
    // dynamic_cast to void* yields the address of the whole object, so pointers to two different
    // interfaces can be compared. The links must lead to the object that takes the keys, not to
    // the fixture's own present member.
    ASSERT_NE(dynamic_cast<void*>(core.modelLinks().present), dynamic_cast<void*>(&m.present));
    EXPECT_EQ(dynamic_cast<void*>(core.modelLinks().present), dynamic_cast<void*>(keys));
    AppModel& model = m.make();

    keys->down(PresentAction::draw);
    EXPECT_TRUE(keys->drawActive());
    EXPECT_TRUE(core.suppressWindowDrag());

    // The model's change reaches the running drawing.
    model.presentSettings.modify([](PresentSettings& p) { p.draw.enabled = false; });
    EXPECT_FALSE(keys->drawActive());
    EXPECT_FALSE(core.suppressWindowDrag());
    // Disabling must do more than end the running drawing: a new key press may not start another.
    keys->down(PresentAction::draw);
    EXPECT_FALSE(keys->drawActive());
}

TEST_F(PresentWiringTest, SnapshotModesOfTheDrawing) {
    for (const char* mode : {"drawing", "whiteboard", "whiteboard:dark", "presentfull", "presentcandidates"})
        EXPECT_NE(core.snapshotMode(mode), nullptr) << mode;
    // An unknown suffix gives no mode at all rather than falling back to the plain whiteboard.
    EXPECT_EQ(core.snapshotMode("whiteboard:x"), nullptr);
}

TEST_F(PresentWiringTest, ThePresentationPageComesFromTheFeature) {
    AppModel& model = m.make();
    // make() returns a raw pointer and is given no parent, so the page is owned here. If no pane
    // matches, it stays null and the cast below fails the test.
    std::unique_ptr<QWidget> page;
    for (const FeaturePane& pane : core.panes())
        if (pane.feature == Feature::present) page.reset(pane.make(model));
    EXPECT_NE(dynamic_cast<PresentPane*>(page.get()), nullptr);
}

TEST(CoreFeatureLinks, NoDrawingSuppressesNothing) {
    SimulatedDesktop d;
    Core core(d.platform);
    EXPECT_FALSE(core.suppressWindowDrag());
}

} // namespace
} // namespace varnok::testing
