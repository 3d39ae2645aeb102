/*
 * Pins three things: what the toolbar state holds before anyone fills it in, that it tells its
 * observers about assignments, and how board colours are adapted and weighed. The state's actions
 * can be called before anything is bound to them.
 */
#include "present/BoardColors.h"
#include "present/DrawToolbarState.h"

#include <gtest/gtest.h>

namespace varnok {
namespace {

TEST(DrawToolbarState, StartsEmpty) {
    DrawToolbarState s;
    EXPECT_EQ(s.tool(), DrawTool::pen);
    EXPECT_EQ(s.colorIndex(), 0);
    EXPECT_TRUE(s.colors().empty());
    EXPECT_TRUE(s.keys().empty());
    EXPECT_FALSE(s.canUndo());
    EXPECT_EQ(s.finishLabel(), "描くのを終える（esc）");
    EXPECT_EQ(s.pageText(), "1／1");
    EXPECT_FALSE(s.canPrev());
    EXPECT_FALSE(s.canNext());
    EXPECT_EQ(s.letter(DrawTool::highlighter), "H");
    s.pickTool(DrawTool::eraser);   // unbound actions do nothing
    s.finish();
}

TEST(DrawToolbarState, EveryAssignmentAnnounces) {
    DrawToolbarState s;
    std::vector<DrawToolbarState::Field> seen;
    auto sub = s.observe([&](DrawToolbarState::Field f) { seen.push_back(f); });
    // The flag already starts false, so neither call changes a value. Two announcements show that
    // the setter does not filter out equal values.
    s.setCanUndo(false);
    s.setCanUndo(false);
    EXPECT_EQ(seen.size(), 2u);
}

TEST(BoardColors, Adapt) {
    const std::vector<std::uint32_t> defaults{0xE53935, 0xFDD835, 0x43A047, 0x1E88E5, 0xFFFFFF};
    EXPECT_EQ(BoardColors::adapt(defaults, true), defaults);
    auto white = defaults;
    white[4] = 0x111111;
    EXPECT_EQ(BoardColors::adapt(defaults, false), white);
    EXPECT_EQ(BoardColors::adapt({0}, true), std::vector<std::uint32_t>{0xFFFFFF});
    EXPECT_EQ(BoardColors::adapt({0}, false), std::vector<std::uint32_t>{0});
    // Dark ink turns white when the flag is true, and white turns 0x111111 when it is false. The
    // near-black 0x111111 has channels of 17, and 17 / 255 gives the 0.067 below.
    EXPECT_EQ(BoardColors::adapt({0x111111}, true), std::vector<std::uint32_t>{0xFFFFFF});
    EXPECT_NEAR(BoardColors::luminance(0x111111), 0.067, 0.001);
    EXPECT_TRUE(BoardColors::adapt({}, true).empty());
    EXPECT_EQ(BoardColors::luminance(0xFFFFFF), 1.0);
}

} // namespace
} // namespace varnok
