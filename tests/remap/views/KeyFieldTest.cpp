/*
 * Checks a key field that edits the rules of one window action directly in the model. A click
 * starts listening and raises the model's recording flag; a captured key then changes the first
 * matching rule or adds a new one, and removing takes the first rule out. The recording flag is
 * shared through claims, so the tests follow it when the field is clicked again, hidden, destroyed
 * or displaced by another claim. The last test covers the clash with a launcher key.
 */
#include "key-controls/RuleKeyField.h"
#include "key-controls/KeyRecorderField.h"
#include "platform/KeyCodes.h"

#include "RemapViewsFixture.h"

namespace varnok::testing {
namespace {

using KeyFieldTest = RemapViewsFixture;
using platform::Event;
using platform::EventType;

Event press(std::int64_t code, std::uint64_t flags = 0) {
    Event e;
    e.type = EventType::keyDown;
    e.keyCode = code;
    e.flags = flags;
    e.keyboardType = 40;
    return e;
}

// The window target keeps the action that make gives it. The rule built here as the second one
// must show up among the leftHalf keys, so that default has to stay leftHalf.
RemapRule windowKey() {
    RemapRule r = RemapRule::make(true, RemapRule::unsetCode, 0, RemapTrigger::press,
                                  RemapTarget::make(RemapTargetKind::window));
    r.anySide = true;
    return r;
}

// A sample row: the keys that place the front window on the left half.
std::unique_ptr<KeyRecorderField> row(const PaneServices& pane, platform::EventTaps* taps, const CapsMapping* caps) {
    // The lambda below binds to the model object itself and not to this local name, so it stays
    // valid after the function returns for as long as the model lives.
    RulesModel& rules = pane.rulesModel();
    return std::make_unique<KeyRecorderField>(
        ruleFieldLinks(pane, taps, caps, [&rules] { return rules.windowKeys(WindowAction::leftHalf); }, windowKey), 200);
}

TEST_F(KeyFieldTest, RecordsIntoTheFirstRuleOrANewOne) {
    auto field = row(pane(), platform.eventTaps, caps);
    EXPECT_EQ(field->shownText(), "押してキーを決める");
    EXPECT_FALSE(field->offersRemove());
    field->click();
    EXPECT_TRUE(field->listening());
    EXPECT_TRUE(model.recording.get());
    EXPECT_FALSE(field->offersRemove());
    EXPECT_TRUE(field->capture(press(KeyCode::a, platform::EventFlags::shift | SideMod::lshift)));
    EXPECT_FALSE(field->listening());
    EXPECT_FALSE(model.recording.get());
    ASSERT_EQ(model.rules.get().size(), 1u);
    RemapRule first = model.rules.get().front();
    EXPECT_EQ(first.fromCode, std::uint32_t(KeyCode::a));
    EXPECT_EQ(first.requiredMods, SideMod::lshift);
    EXPECT_EQ(first.keyboardType, 40);
    EXPECT_TRUE(first.enabled);

    // Two rules: both shown; recording and removing change only the first; a switched-off one comes on.
    RemapRule second = windowKey();
    second.fromCode = KeyCode::b;
    model.rules.modify([&](auto& rules) {
        rules.front().enabled = false;
        rules.push_back(second);
    });
    EXPECT_EQ(field->shownText(), "⇧A B");
    field->click();
    // The hyper key of the model's rule, and a layer key, as the rule screens record them.
    field->capture(press(KeyCode::kana));
    // This event carries no flags, so the kana in requiredMods can only come from the press before
    // it. The capture therefore keeps listening after kana and holds it as a layer.
    field->capture(press(KeyCode::j));
    EXPECT_EQ(model.rules.get()[0].fromCode, std::uint32_t(KeyCode::j));
    EXPECT_EQ(model.rules.get()[0].requiredMods, SideMod::kana);
    EXPECT_TRUE(model.rules.get()[0].enabled);
    EXPECT_EQ(model.rules.get()[1].fromCode, std::uint32_t(KeyCode::b));
    field->removeKey();
    ASSERT_EQ(model.rules.get().size(), 1u);
    EXPECT_EQ(model.rules.get()[0].id, second.id);
}

TEST_F(KeyFieldTest, StopsOnAClickAnEscapeAnotherClaimAndLeaving) {
    auto field = row(pane(), platform.eventTaps, caps);
    field->click();
    field->click();
    EXPECT_FALSE(field->listening());
    EXPECT_FALSE(model.recording.get());
    field->click();
    field->capture(press(KeyCode::escape));
    EXPECT_FALSE(field->listening());
    EXPECT_TRUE(model.rules.get().empty());

    // Another control taking the keys stops the field; giving its claim back leaves recording off.
    field->click();
    // The claim's stop callback is empty because nothing here takes the keys back from it. The
    // recording flag stays up under the new claim until release.
    const auto other = model.recordingClaims.claim([] {});
    EXPECT_FALSE(field->listening());
    EXPECT_TRUE(model.recording.get());
    model.recordingClaims.release(other);
    EXPECT_FALSE(model.recording.get());

    // Leaving the pane while listening stops the capture.
    field->show();
    field->click();
    EXPECT_TRUE(model.recording.get());
    field->hide();
    EXPECT_FALSE(field->listening());
    EXPECT_FALSE(model.recording.get());
    field->click();
    field.reset();
    EXPECT_FALSE(model.recording.get());
}

TEST_F(KeyFieldTest, TheWarningAndTheWidth) {
    model.loadSample({});
    LaunchEntry e = LaunchEntry::make("Safari", "/Applications/Safari.app", std::nullopt);
    // Key code 0 with 0x100, the Carbon bit for command, is ⌘A, the same keys that are recorded
    // below with the left command key.
    e.key = KeyCombo{0, 0x100};
    model.loadSample({e});
    auto field = row(pane(), platform.eventTaps, caps);
    field->click();
    field->capture(press(KeyCode::a, platform::EventFlags::command | SideMod::lcmd));
    ASSERT_TRUE(field->warning());
    EXPECT_EQ(*field->warning(), "ランチャーにも同じキーがあります。この割り当てが効く場面では、ランチャーは動きません");
    field->click();
    EXPECT_FALSE(field->warning());
    EXPECT_EQ(field->noteText(), "esc でやめる");
    field->stop();
}

} // namespace
} // namespace varnok::testing
