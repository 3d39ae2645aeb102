/*
 * Checks the strokes of a drawing and their history. Adding, clearing and erasing each record a
 * step that undo takes back, and a new stroke ends the chance to redo. Expiry by age works outside
 * that history and wipes it when it removes something.
 */
#include "present/DrawDocument.h"

#include <gtest/gtest.h>

namespace varnok {
namespace {

// A horizontal line from x 0 to 100; its height y tells the strokes apart and sets the distance
// for the eraser.
DrawStroke pen(double y, TimePoint created = 0) {
    DrawStroke s;
    s.tool = DrawTool::pen;
    s.color = 0xE53935;
    s.width = 4;
    s.points = {{0, y}, {100, y}};
    s.created = created;
    return s;
}

TEST(DrawDocument, UndoAndRedo) {
    DrawDocument doc;
    EXPECT_FALSE(doc.undo());
    EXPECT_FALSE(doc.redo());
    doc.add(pen(0));
    doc.add(pen(10));
    ASSERT_TRUE(doc.undo());
    EXPECT_EQ(doc.strokes.size(), 1u);
    ASSERT_TRUE(doc.undo());
    EXPECT_EQ(doc.strokes.size(), 0u);
    ASSERT_TRUE(doc.redo());
    EXPECT_EQ(doc.strokes.size(), 1u);
    EXPECT_TRUE(doc.canRedo());
    doc.add(pen(20));
    EXPECT_FALSE(doc.canRedo());
}

TEST(DrawDocument, ClearIsOneStep) {
    DrawDocument doc({pen(0), pen(10)});
    ASSERT_TRUE(doc.clear());
    EXPECT_TRUE(doc.strokes.empty());
    ASSERT_TRUE(doc.undo());
    EXPECT_EQ(doc.strokes, (std::vector<DrawStroke>{pen(0), pen(10)}));
    DrawDocument empty;
    EXPECT_FALSE(empty.clear());
    EXPECT_FALSE(empty.canUndo());
}

TEST(DrawDocument, HistoryKeepsAHundredSteps) {
    DrawDocument doc;
    // 101 additions against a limit of 100 push out the oldest step, the one that led back to the
    // empty page. The 100 undos that remain stop at one stroke.
    for (int i = 0; i < 101; ++i) doc.add(pen(i));
    EXPECT_EQ(doc.past.size(), DrawDocument::historyLimit);
    while (doc.undo()) {}
    EXPECT_EQ(doc.strokes.size(), 1u);   // the empty page is out of reach
}

TEST(DrawDocument, OneEraserDragIsOneStep) {
    DrawDocument doc({pen(0), pen(50), pen(100)});
    EXPECT_EQ(doc.erase({50, 2}, 5, false), 1);
    EXPECT_EQ(doc.past.size(), 1u);
    // The last argument marks a continued drag: this hit removes a second stroke but joins the
    // step already recorded, so one undo brings both back.
    EXPECT_EQ(doc.erase({50, 48}, 5, true), 1);
    EXPECT_EQ(doc.erase({50, 300}, 5, true), 0);
    EXPECT_EQ(doc.past.size(), 1u);
    EXPECT_EQ(doc.strokes, (std::vector<DrawStroke>{pen(100)}));
    ASSERT_TRUE(doc.undo());
    EXPECT_EQ(doc.strokes.size(), 3u);
    EXPECT_EQ(doc.erase({500, 500}, 5, false), 0);
    EXPECT_FALSE(doc.canUndo());
    EXPECT_TRUE(doc.canRedo());   // a miss records nothing and keeps redo
}

TEST(DrawDocument, ExpireEndsTheHistory) {
    DrawDocument doc;
    doc.add(pen(0, 0));     // 4 s old at 4
    doc.add(pen(10, 2));    // 2 s old
    doc.undo();
    doc.redo();
    doc.undo();
    ASSERT_TRUE(doc.canRedo());
    doc.redo();
    EXPECT_EQ(doc.expire(4, DrawClearPlan::keep()), 0);
    EXPECT_EQ(doc.expire(4, DrawClearPlan::whenEnded()), 0);
    EXPECT_TRUE(doc.canUndo());
    // At time 4 the strokes are 4 s and 2 s old, so a limit of 3 s removes the first. The history
    // goes too, as an undo could otherwise bring an expired stroke back.
    EXPECT_EQ(doc.expire(4, DrawClearPlan::after(3)), 1);
    EXPECT_EQ(doc.strokes, (std::vector<DrawStroke>{pen(10, 2)}));
    EXPECT_FALSE(doc.canUndo());
    EXPECT_FALSE(doc.canRedo());

    DrawDocument edge({pen(0, 0.1), pen(1, 0)});
    EXPECT_EQ(edge.expire(3.0, DrawClearPlan::after(3)), 1);   // 2.9 s stays, 3.0 s goes
    EXPECT_EQ(edge.strokes, (std::vector<DrawStroke>{pen(0, 0.1)}));
}

} // namespace
} // namespace varnok
