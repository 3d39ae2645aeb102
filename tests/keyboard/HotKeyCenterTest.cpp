/*
 * Tests how key combinations are registered as system hot keys, and how the shortcuts already
 * taken by the system are read. Each registerCombos() call replaces the previous set, gives out
 * new ids and returns the combinations that were refused. A press comes back as an id, which the
 * center turns into a combination for onPress. SystemShortcuts supplies the combinations the
 * system has in use, after bringing their modifiers into one form.
 */
#include "keyboard/HotKeyCenter.h"
#include "keyboard/SystemShortcuts.h"

#include "base/VirtualClock.h"
#include "platform/virtual/VirtualHotKeys.h"

#include <gtest/gtest.h>

namespace varnok {
namespace {

constexpr KeyCombo kCmdShiftK{40, KeyCombo::command | KeyCombo::shift};
constexpr KeyCombo kOptSpace{49, KeyCombo::option};

class HotKeyCenterTest : public ::testing::Test {
protected:
    // Collects the ids in the order registered() yields them. The tests call it with a single
    // registration in place, so they don't depend on that order.
    std::vector<std::uint32_t> ids() const {
        std::vector<std::uint32_t> out;
        for (const auto& [id, combo] : center.registered()) out.push_back(id);
        return out;
    }
    // Sends the press under the center's own signature, then runs the clock so that pending work
    // is done before the test looks at the result.
    void pressID(std::uint32_t id) {
        hotKeys.deliver({HotKeyCenter::signature, id});
        clock.runPending();
    }

    VirtualClock clock;
    platform::VirtualHotKeys hotKeys{clock};
    // Declared last because it uses hotKeys, which in turn uses clock; it is also destroyed first.
    HotKeyCenter center{hotKeys};
};

TEST_F(HotKeyCenterTest, FnCombinationsAreLeftToTheKeyTap) {
    auto failures = center.registerCombos({kCmdShiftK, KeyCombo{3, KeyCombo::fn | KeyCombo::command}});
    // The fn combination is neither registered nor reported as a failure, so a caller can't learn
    // from the result that it was skipped.
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(hotKeys.registrationCount(), 1u);
    ASSERT_EQ(center.registered().size(), 1u);
    EXPECT_EQ(center.registered().begin()->second, kCmdShiftK);
}

TEST_F(HotKeyCenterTest, RefusedCombinationsComeBackAndTheRestStay) {
    // The two refusals have different causes: Option-Space is held by another program, while
    // Command-Space is an enabled system shortcut whose modifiers are given as event flags.
    hotKeys.takenByOthers.insert({kOptSpace.keyCode, kOptSpace.modifiers});
    const KeyCombo spotlight{49, KeyCombo::command};
    hotKeys.symbolic = std::vector<platform::SymbolicHotKey>{{true, 49, 0x100000}};

    auto failures = center.registerCombos({kCmdShiftK, kOptSpace, spotlight});
    EXPECT_EQ(failures, (std::unordered_set<KeyCombo>{kOptSpace, spotlight}));
    EXPECT_EQ(hotKeys.registrationCount(), 1u);
    // A refused attempt uses up its id too.
    EXPECT_EQ(center.registered().size(), 1u);
    // The order in which the three combinations are tried is left open, so the surviving one may
    // have id 1, 2 or 3. The next registration gets 4 in each case.
    EXPECT_LE(center.registered().begin()->first, 3u);
    center.registerCombos({kCmdShiftK});
    EXPECT_EQ(ids(), std::vector<std::uint32_t>{4});
}

TEST_F(HotKeyCenterTest, EveryRegistrationTakesNewIds) {
    center.registerCombos({kCmdShiftK});
    EXPECT_EQ(ids(), std::vector<std::uint32_t>{1});
    center.registerCombos({kCmdShiftK});
    EXPECT_EQ(ids(), std::vector<std::uint32_t>{2});
    EXPECT_EQ(hotKeys.registrationCount(), 1u);
    center.unregisterAll();
    // unregisterAll() does not reset the numbering, so the id is 3 and not 1 again. Reusing an id
    // would let a late press fire the wrong combination.
    center.registerCombos({kCmdShiftK});
    EXPECT_EQ(ids(), std::vector<std::uint32_t>{3});
}

TEST_F(HotKeyCenterTest, PressesReachOnPressAndStaleIdsDoNothing) {
    std::vector<KeyCombo> pressed;
    center.onPress = [&](const KeyCombo& k) { pressed.push_back(k); };
    center.registerCombos({kCmdShiftK});
    pressID(1);
    // The same combination moves from id 1 to id 2, so the late press of 1 is dropped and the two
    // recorded presses come from the first 1 and from 2.
    center.registerCombos({kCmdShiftK});
    pressID(1);   // arrives after the re-registration
    pressID(2);
    EXPECT_EQ(pressed, (std::vector<KeyCombo>{kCmdShiftK, kCmdShiftK}));
}

TEST_F(HotKeyCenterTest, EmptySetAndUnregisterAllLeaveNothing) {
    center.registerCombos({kCmdShiftK, kOptSpace});
    center.registerCombos({});
    EXPECT_EQ(hotKeys.registrationCount(), 0u);
    center.registerCombos({kCmdShiftK});
    center.unregisterAll();
    EXPECT_EQ(hotKeys.registrationCount(), 0u);
    EXPECT_TRUE(center.registered().empty());
    // The handler stays installed after the registrations are gone.
    EXPECT_TRUE(hotKeys.hasHandler());
}

TEST(SystemShortcutsTest, ModifiersInEitherForm) {
    struct Case {
        std::int64_t value;
        std::uint32_t carbon;
    };
    // Values with event flags are translated and Carbon bits are kept: 0x60000 is shift 0x20000
    // plus control 0x40000 and becomes 0x200 + 0x1000 = 0x1200. Bits outside the four modifiers
    // are dropped, so 0xFFFF is cut down to 0x1B00.
    const Case cases[] = {
        {0x100000, 0x100}, {0x60000, 0x1200}, {0x0900, 0x0900}, {0x0001, 0},
        {0x1B00, 0x1B00},  {0x1E0000, 0x1B00}, {0x800000, 0},    {0xFFFF, 0x1B00},
    };
    for (const Case& c : cases) EXPECT_EQ(SystemShortcuts::carbonModifiers(c.value), c.carbon) << std::hex << c.value;
}

TEST(SystemShortcutsTest, OnlyEnabledCompleteEntriesCount) {
    VirtualClock clock;
    platform::VirtualHotKeys hotKeys{clock};
    hotKeys.symbolic = std::vector<platform::SymbolicHotKey>{
        {true, 49, 0x100000},             // ⌘Space, event flags
        {true, 49, 0x0900},               // ⌥⌘Space, Carbon bits
        {false, 3, 0x100},                // disabled
        {std::nullopt, 4, 0x100},         // no enabled flag
        {true, std::nullopt, 0x100},      // no key code
        {true, 5, std::nullopt},          // no modifiers
        {true, -1, 0x100},                // not a key code
    };
    EXPECT_EQ(SystemShortcuts::taken(hotKeys),
              (std::unordered_set<KeyCombo>{{49, KeyCombo::command}, {49, KeyCombo::command | KeyCombo::option}}));

    // An absent list gives an empty set instead of an error.
    hotKeys.symbolic.reset();
    EXPECT_TRUE(SystemShortcuts::taken(hotKeys).empty());
}

} // namespace
} // namespace varnok
