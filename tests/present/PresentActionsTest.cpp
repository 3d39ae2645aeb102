#include "PresentActionsFixture.h"

namespace varnok {
namespace {

using PresentActionsTest = testing::PresentActionsFixture;

TEST_F(PresentActionsTest, FeatureOffIgnoresDownButAHoldDrawingStillEnds) {
    settings.draw.keyMode = DrawKeyMode::hold;
    apply();
    actions().down(PresentAction::draw);
    EXPECT_TRUE(actions().drawActive());
    featureOn = false;
    actions().up(PresentAction::draw);
    EXPECT_FALSE(draw().overlay());
    for (PresentAction a : {PresentAction::draw, PresentAction::whiteboard}) actions().down(a);
    EXPECT_FALSE(actions().drawActive());
}

TEST_F(PresentActionsTest, TheWhiteboardKeyWorksWithDrawingOff) {
    settings.draw.enabled = false;
    apply();
    actions().down(PresentAction::draw);
    EXPECT_FALSE(actions().drawActive());
    press(PresentAction::whiteboard);
    EXPECT_TRUE(draw().whiteboardActive());
    EXPECT_TRUE(actions().suppressWindowDrag());
    press(PresentAction::whiteboard);
    EXPECT_FALSE(draw().whiteboardActive());
}

TEST_F(PresentActionsTest, KeyModes) {
    // Hold: a rule that fires once starts and ends at once.
    settings.draw.keyMode = DrawKeyMode::hold;
    apply();
    press(PresentAction::draw);
    EXPECT_FALSE(actions().drawActive());
    // Toggle: the release changes nothing, the next press ends.
    settings.draw.keyMode = DrawKeyMode::toggle;
    apply();
    press(PresentAction::draw);
    EXPECT_TRUE(actions().drawActive());
    press(PresentAction::draw);
    EXPECT_FALSE(actions().drawActive());
}

TEST_F(PresentActionsTest, SwitchingToolsOffInTheSettings) {
    // Drawing off while the board is allowed ends the drawing, never an open board.
    press(PresentAction::draw);
    settings.draw.enabled = false;
    apply();
    EXPECT_FALSE(actions().drawActive());
    press(PresentAction::whiteboard);
    apply();
    EXPECT_TRUE(draw().whiteboardActive());

    // The board off with drawing on closes it.
    settings.draw.enabled = true;
    settings.whiteboard.enabled = false;
    apply();
    EXPECT_FALSE(draw().whiteboardActive());

    // Both off: the board is saved and closed; a lingering drawing is left.
    settings.whiteboard.enabled = true;
    settings.draw.autoClear = DrawAutoClear::keep;
    apply();
    press(PresentAction::draw);
    drag({{100, 100}, {200, 100}});
    press(PresentAction::draw);
    ASSERT_TRUE(draw().overlay());
    settings.draw.enabled = settings.whiteboard.enabled = false;
    apply();
    EXPECT_TRUE(draw().overlay()) << "takes no input, left as it was";

    settings.whiteboard.enabled = true;
    apply();
    press(PresentAction::whiteboard);
    drag({{100, 100}, {300, 120}});
    settings.whiteboard.enabled = false;
    apply();
    EXPECT_FALSE(draw().whiteboardActive());
    auto saved = boards->loadBoard();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->pages[saved->current].size(), 1u);
}

TEST_F(PresentActionsTest, TheToolsReadTheLiveSettings) {
    settings.draw.keyMode = DrawKeyMode::hold;
    apply();
    settings.draw.keyMode = DrawKeyMode::toggle;   // not handed down yet
    press(PresentAction::draw);
    EXPECT_FALSE(actions().drawActive());
}

} // namespace
} // namespace varnok
