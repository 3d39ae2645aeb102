/*
 * Checks the presentation feature as the core plugs it in: the key actions, the live settings and
 * the window-drag question must all reach one object. It also covers saving an open whiteboard at
 * quit, the snapshot modes, the settings page, and a core that has no features at all.
 */
#include "present/WhiteboardStore.h"
#include "present/views/PresentFeature.h"
#include "present/views/PresentPane.h"
#include "store/Store.h"
#include "support/ModelOverDesktop.h"
#include "support/OffscreenApplication.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <filesystem>

namespace varnok::testing {
namespace {

// Before the members: the plugs connect to the application as the core is made.
struct PresentApplicationFirst {
    // Bases are constructed before members, so the application exists by the time m builds the
    // core. The same call in the fixture's constructor body runs after m is made, which is too
    // late for that.
    PresentApplicationFirst() { ensureApplication(); }
};

class PresentFeatureTest : public ::testing::Test, PresentApplicationFirst {
protected:
    PresentFeatureTest() { ensureApplication(); }
    ModelOverDesktop m{"varnok-present", {PresentFeature::feature()}};
    // Declared after m, since it refers to the core that m owns.
    Core& core = *m.core;
};

TEST_F(PresentFeatureTest, TheCenterTakesTheKeysTheSettingsAndTheWindowDragsQuestion) {
    handoff::PresentActions* keys = core.handoffs().present;
    ASSERT_NE(keys, nullptr);
    // Casting to void* gives the address of the whole object, so pointers to different interfaces
    // can be compared. The link must not be the fixture's own present object, and it must be the
    // same object that takes the keys.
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
    // The press must be ignored now: drawing is off in the settings, not merely ended.
    keys->down(PresentAction::draw);
    EXPECT_FALSE(keys->drawActive());
}

// A whiteboard open as the program quits is written by the quit's own steps, while everything
// still stands: an end that skips the teardown keeps its pages too.
TEST_F(PresentFeatureTest, AnOpenWhiteboardIsWrittenAsTheProgramQuits) {
    handoff::PresentActions* keys = core.handoffs().present;
    ASSERT_NE(keys, nullptr);
    m.make();
    const std::filesystem::path file = m.store->localFolder() / WhiteboardStore::fileName;
    keys->down(PresentAction::whiteboard);
    ASSERT_TRUE(keys->drawActive());
    // Opening the board writes nothing, so the file found later can come just from the quit.
    ASSERT_FALSE(std::filesystem::exists(file));

    // aboutToQuit is a private signal that outside code cannot emit, so it is invoked by name. The
    // direct connection runs its slots before the call returns, while the core and the store still
    // stand.
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE(keys->drawActive());
}

TEST_F(PresentFeatureTest, SnapshotModesOfTheDrawing) {
    for (const char* mode : {"drawing", "whiteboard", "whiteboard:dark", "presentfull", "presentcandidates"})
        EXPECT_NE(core.snapshotMode(mode), nullptr) << mode;
    // The part after the colon is checked too: "dark" is known, anything like "x" gives no mode.
    EXPECT_EQ(core.snapshotMode("whiteboard:x"), nullptr);
}

TEST_F(PresentFeatureTest, ThePresentationPageComesFromTheFeature) {
    AppModel& model = m.make();
    std::unique_ptr<QWidget> page;
    // make hands over a bare pointer, which page takes into its ownership. If no pane belongs to
    // the feature, page stays null and the cast below fails the test.
    for (const FeaturePane& pane : core.panes())
        if (pane.feature == Feature::present) page.reset(pane.make(model));
    EXPECT_NE(dynamic_cast<PresentPane*>(page.get()), nullptr);
}

// With no feature to ask, the core must answer false by itself.
TEST(CoreFeatureLinks, NoDrawingSuppressesNothing) {
    SimulatedDesktop d;
    Core core(d.platform);
    EXPECT_FALSE(core.suppressWindowDrag());
}

} // namespace
} // namespace varnok::testing
