/*
 * Runs whole drawing sessions on the simulated desktop, from the draw key or a whiteboard toggle
 * to closing and saving. Most input is posted as global events from the top left, while strokes
 * are read from the document, where y grows upwards from the bottom of the 900-point first screen.
 * Settings are changed between steps and the clock is moved by hand, so endings and fading happen
 * at known times. The last tests watch the toolbar state a session writes.
 */
#include "DrawFixture.h"

#include "base/Files.h"
#include "present/views/DrawTextField.h"

#include <QImage>

namespace varnok {
namespace {

namespace F = platform::EventFlags;
using P = platform::Point;

class DrawSessionTest : public testing::DrawFixture {
protected:
    // Both helpers dereference what the owner holds, so they may be called only while that session
    // exists; references taken from them end with it.
    DrawSession& overlay() { return *owner().overlay(); }
    DrawSession& board() { return *owner().board(); }
    const std::vector<DrawStroke>& strokes(DrawSession& s) { return s.doc().strokes; }
};

TEST_F(DrawSessionTest, OnePanelPerScreenAndAStrokeShowsOnEach) {
    // Added before begin, which makes a panel for each screen in the list.
    twoScreens();
    owner().begin();
    ASSERT_TRUE(owner().overlay());
    ASSERT_EQ(overlay().panels().size(), 2u);
    EXPECT_EQ(overlay().visiblePanelCount(), 2);
    // The tops are level at 900, so the taller screen's bottom lies at 900 - 1080, which is -180.
    EXPECT_EQ(overlay().canvases()[1]->origin(), (DrawPoint{1440, 900 - 1080}));
    EXPECT_TRUE(owner().active());
    EXPECT_TRUE(owner().suppressWindowDrag());

    // The stroke crosses the border between the screens at x 1440.
    drag({{1400, 300}, {1420, 300}, {1460, 300}, {1500, 300}});
    ASSERT_EQ(strokes(overlay()).size(), 1u);
    const DrawStroke& s = strokes(overlay())[0];
    EXPECT_EQ(s.points.front(), (DrawPoint{1400, 600}));
    EXPECT_EQ(s.points.back(), (DrawPoint{1500, 600}));
    // The canvases show one shared document, so the stroke is on both and not split.
    for (auto* c : overlay().canvases()) EXPECT_EQ(c->shownStrokes().size(), 1u);
    // Ink on both sides of the border.
    const QImage left = overlay().canvases()[0]->image(), right = overlay().canvases()[1]->image();
    // The first screen has two pixels to a point. The second has one and starts at 1440, so its
    // pixel 40 is global 1480.
    EXPECT_GT(qAlpha(left.pixel(1430 * 2, 300 * 2)), 0);
    EXPECT_GT(qAlpha(right.pixel(40, 300)), 0);
    EXPECT_EQ(editorInput(), 0u) << "the drawing took the mouse";
}

TEST_F(DrawSessionTest, KeyModes) {
    // With hold the release ends the drawing; with toggle the release does nothing and the next
    // press ends it. The owner reads the mode anew, as it changes here while the owner lives.
    settings.draw.keyMode = DrawKeyMode::hold;
    owner().keyDown();
    EXPECT_TRUE(owner().active());
    owner().keyUp();
    EXPECT_FALSE(owner().overlay());

    settings.draw.keyMode = DrawKeyMode::toggle;
    owner().keyDown();
    EXPECT_TRUE(owner().active());
    owner().keyUp();
    EXPECT_TRUE(owner().active());
    owner().keyDown();
    EXPECT_FALSE(owner().active());
}

TEST_F(DrawSessionTest, EndingFollowsAutoClear) {
    owner().begin();
    drag({{100, 100}, {200, 100}});
    owner().end();
    EXPECT_FALSE(owner().overlay()) << "onEnd drops the strokes";

    // With keep, ending leaves the overlay on screen with its strokes, but it gives up the mouse
    // and the keyboard.
    settings.draw.autoClear = DrawAutoClear::keep;
    owner().begin();
    drag({{100, 100}, {200, 100}});
    owner().end();
    ASSERT_TRUE(owner().overlay());
    EXPECT_FALSE(owner().active());
    EXPECT_EQ(overlay().visiblePanelCount(), 1);
    EXPECT_TRUE(overlay().panels()[0]->ignoresMouse());
    EXPECT_FALSE(overlay().panels()[0]->isKey());
    // The count so far, since only the growth caused by the click matters.
    const auto before = editorInput();
    click({150, 100});
    EXPECT_GT(editorInput(), before) << "clicks reach the application below";
    EXPECT_EQ(strokes(overlay()).size(), 1u);

    // Drawing again picks up the same strokes.
    owner().begin();
    EXPECT_TRUE(owner().active());
    EXPECT_EQ(strokes(overlay()).size(), 1u);
    // The undo history outlives end and begin as well as the strokes do.
    owner().undo();
    EXPECT_EQ(strokes(overlay()).size(), 0u);
    // Closing everything drops even the strokes that keep would have left.
    owner().closeAll();
    EXPECT_FALSE(owner().overlay());
}

TEST_F(DrawSessionTest, AfterThreeSecondsTheStrokeFadesAndTheOverlayCloses) {
    settings.draw.autoClear = DrawAutoClear::after3;
    owner().begin();
    drag({{100, 100}, {200, 100}});
    EXPECT_TRUE(overlay().expiryRunning());
    // The three seconds run from the stroke and not from the end: 1 + 1.9 is 2.9 and it still
    // stands, another 0.25 makes 3.15 and it is gone. Counted from the end, it would have only
    // 2.15 behind it.
    clock.advance(1);
    owner().end();
    ASSERT_TRUE(owner().overlay()) << "lingers while the stroke is there";
    clock.advance(1.9);
    ASSERT_TRUE(owner().overlay());
    EXPECT_EQ(strokes(overlay()).size(), 1u);
    clock.advance(0.25);
    EXPECT_FALSE(owner().overlay());
    EXPECT_TRUE(clock.idle()) << "the timer stopped";
}

TEST_F(DrawSessionTest, TheBoardOwnsTheDrawKey) {
    owner().toggleWhiteboard();
    ASSERT_TRUE(owner().whiteboardActive());
    EXPECT_TRUE(owner().active());
    // While the board is open, begin opens no overlay over it and toggle closes the board.
    owner().begin();
    EXPECT_FALSE(owner().overlay());
    drag({{100, 100}, {200, 120}});
    owner().toggle();
    EXPECT_FALSE(owner().whiteboardActive());
    // Read back from the file after closing, so the stroke was saved without a separate call.
    auto saved = boards->loadBoard();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->pages[0].size(), 1u);

    // Switched off, the toggle opens nothing.
    settings.whiteboard.enabled = false;
    owner().toggleWhiteboard();
    EXPECT_FALSE(owner().whiteboardActive());
}

TEST_F(DrawSessionTest, KeyTable) {
    settings.draw.colors = {0xE53935, 0xFDD835, 0x43A047};
    settings.draw.toolKeys = {{"line", "P"}};   // the pen keeps P too: the pen wins
    owner().begin();
    DrawSession& s = overlay();
    const auto keep = s.shared_from_this();   // Escape drops it from its owner; the last press asks it
    platform::Event e;
    e.type = platform::EventType::keyDown;
    // Calls the session directly to see its answer: true means the key was used and goes no
    // further.
    auto press = [&](std::int64_t code, std::uint64_t flags = 0) {
        e.keyCode = code;
        e.flags = flags | F::numericPad;   // flags outside the modifiers play no part
        return s.key(e);
    };
    EXPECT_TRUE(press(6, F::command));
    EXPECT_TRUE(press(51));
    // Undo and Backspace are used even with nothing drawn, and neither leaves an undo step behind.
    EXPECT_FALSE(s.doc().canUndo());
    EXPECT_TRUE(press(23));                 // 5 with three colours: used, no change
    EXPECT_EQ(s.colorIndex(), 0);
    EXPECT_FALSE(press(22));                // 6
    // Key 3 picks the third colour, index 2, and Shift does not get in the way.
    EXPECT_TRUE(press(20, F::shift));
    EXPECT_EQ(s.colorIndex(), 2);
    EXPECT_FALSE(press(14, F::command));    // E with ⌘
    EXPECT_EQ(s.tool(), DrawTool::pen);
    EXPECT_TRUE(press(14, F::shift));       // E with ⇧
    EXPECT_EQ(s.tool(), DrawTool::eraser);
    EXPECT_TRUE(press(35));                 // P: the earlier tool wins
    EXPECT_EQ(s.tool(), DrawTool::pen);
    EXPECT_FALSE(press(37));                // L belongs to nobody now
    EXPECT_FALSE(press(1, F::command));     // ⌘S on the overlay
    EXPECT_FALSE(press(123));               // arrows are the board's
    EXPECT_TRUE(press(53, F::option));      // Escape with anything
    EXPECT_FALSE(owner().overlay());
    EXPECT_FALSE(s.key(e)) << "an ended drawing uses no key";
}

TEST_F(DrawSessionTest, BoardKeysPagesAndExport) {
    owner().toggleWhiteboard();
    DrawSession& b = board();
    EXPECT_EQ(b.toolbarState().finishLabel(), "ホワイトボードを閉じる（esc）");
    // With a single page both arrows leave the index where it is.
    key(123);   // ← on the first page
    key(124);   // → on the last
    EXPECT_EQ(b.pageIndex(), 0);
    // A new page is shown at once, empty and with no undo steps from the page before.
    b.addPage();
    EXPECT_EQ(b.pageIndex(), 1);
    EXPECT_EQ(b.pageCount(), 2);
    EXPECT_TRUE(strokes(b).empty());
    EXPECT_FALSE(b.doc().canUndo());
    EXPECT_EQ(b.toolbarState().pageText(), "2／2");
    b.addPage();
    // Back from the third page to the second, which is why the exported name below says 2.
    key(123);
    EXPECT_EQ(b.pageIndex(), 1);
    drag({{100, 100}, {300, 100}});

    key(1, F::command);   // ⌘S: the Desktop, with the page
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].second, "デスクトップに書き出しました");
    EXPECT_NE(notices[0].first.find(" 2ページ.png"), std::string::npos) << notices[0].first;
    EXPECT_TRUE(std::filesystem::exists(tmp / "Desktop" / notices[0].first));

    // A given folder gets the file without a notice and the path comes back to the caller. The
    // test does not create the folder first.
    auto file = b.exportPNG(tmp / "out");
    ASSERT_TRUE(file);
    EXPECT_EQ(notices.size(), 1u) << "no notice for a given folder";
    const QImage png(QString::fromStdString(file->string()));
    // 1440 by 900 points at two pixels each, marked as 144 dots per inch so that it keeps its size
    // in points.
    EXPECT_EQ(png.size(), QSize(2880, 1800));
    EXPECT_EQ(png.dotsPerMeterX(), qRound(144 / 0.0254));
    // The exported board has an opaque white ground, unlike the overlay.
    EXPECT_EQ(qAlpha(png.pixel(5, 5)), 255);
    EXPECT_EQ(png.pixel(5, 5), qRgb(255, 255, 255));
}

// A board of one page leaves the page number out of the name.
TEST_F(DrawSessionTest, ExportNames) {
    owner().toggleWhiteboard();
    auto one = board().exportPNG(tmp / "out");
    ASSERT_TRUE(one);
    const std::string name = one->filename().string();
    // Finding it at position 0 means the name starts with it.
    EXPECT_EQ(name.rfind("ホワイトボード ", 0), 0u);
    EXPECT_EQ(name.find("ページ"), std::string::npos);
    // Sizes are in bytes; the Japanese prefix is the same on both sides, so only the length of the
    // stamp and the ending is compared.
    EXPECT_EQ(name.size(), std::string("ホワイトボード yyyyMMdd-HHmmss.png").size());
}

TEST_F(DrawSessionTest, OverlayPictureIsTransparentAndTheBoardRuled) {
    owner().begin();
    drag({{100, 100}, {300, 100}});
    const QImage overlayPicture = overlay().canvases()[0]->image();
    // At two pixels to a point this is (400, 400), far from the stroke; the next pixel is (200,
    // 100), on it.
    EXPECT_EQ(qAlpha(overlayPicture.pixel(800, 800)), 0);
    EXPECT_GT(qAlpha(overlayPicture.pixel(400, 200)), 0);
    owner().end();

    settings.whiteboard.pattern = BoardPattern::grid;
    owner().toggleWhiteboard();
    const QImage boardPicture = board().canvases()[0]->image();
    // Near the corner and between the ruled lines, so plain white.
    EXPECT_EQ(boardPicture.pixel(3, 3), qRgb(255, 255, 255));
    // A ruled line 40 points up from the bottom: darker than the white around it.
    EXPECT_LT(qRed(boardPicture.pixel(300, (900 - 40) * 2)), 255);
}

TEST_F(DrawSessionTest, ShapesAndPens) {
    owner().begin();
    DrawSession& s = overlay();
    s.setTool(DrawTool::line);
    click({100, 100});
    EXPECT_TRUE(strokes(s).empty()) << "a click with a shape draws nothing";
    s.setTool(DrawTool::pen);
    // The same click with the pen leaves a stroke of one point, a dot.
    click({100, 100});
    ASSERT_EQ(strokes(s).size(), 1u);
    EXPECT_EQ(strokes(s)[0].points.size(), 1u);

    s.setTool(DrawTool::rect);
    drag({{10, 890}, {15, 887}, {20, 886}}, F::shift);   // (0, 0) to (10, 4) from document (10, 10)
    // The drag spans 10 by 4, and Shift stretches it to the longer side, 10 by 10.
    EXPECT_EQ(strokes(s).back().points, (std::vector<DrawPoint>{{10, 10}, {20, 20}}));
    s.setTool(DrawTool::line);
    drag({{10, 890}, {20, 881}}, F::shift);
    // From (10, 10) to (20, 19) is 13.45 long; turned to 45 degrees that is 9.51 each way.
    EXPECT_NEAR(strokes(s).back().points[1].x, 19.51, 0.01);
    EXPECT_NEAR(strokes(s).back().points[1].y, 19.51, 0.01);
}

TEST_F(DrawSessionTest, PressureAndHighlighterWidths) {
    settings.draw.pressure = true;
    owner().begin();
    DrawSession& s = overlay();
    // Posts mouse events marked as tablet points, all with one pressure, and returns the width of
    // the stroke they made.
    auto tablet = [&](float pressure) {
        for (auto t : {platform::EventType::leftMouseDown, platform::EventType::leftMouseDragged,
                       platform::EventType::leftMouseUp}) {
            platform::Event e;
            e.type = t;
            e.location = {100, t == platform::EventType::leftMouseDown ? 100.0 : 140.0};
            e.subtype = platform::tabletPointSubtype;
            e.pressure = pressure;
            desktop.post(e, platform::PostLocation::hid);
        }
        return strokes(s).back().width;
    };
    // 0.1 falls to the least factor, 0.3, and 1.5 is held at the greatest, 2.
    EXPECT_NEAR(tablet(0.1f), 0.3 * 4, 1e-6);
    EXPECT_NEAR(tablet(1.5f), 2 * 4, 1e-6);
    // Without the tablet mark the pressure plays no part, although the setting is on.
    drag({{100, 100}, {100, 150}});
    EXPECT_EQ(strokes(s).back().width, 4) << "a mouse keeps the base width";

    s.setTool(DrawTool::highlighter);
    drag({{100, 100}, {100, 150}});
    EXPECT_EQ(strokes(s).back().width, 16);
    // The session behind s is closed here, so the lines below ask for the overlay again. The new
    // base width is set before the next one begins.
    owner().closeAll();
    settings.draw.width = 2;
    owner().begin();
    overlay().setTool(DrawTool::highlighter);
    drag({{100, 100}, {100, 150}});
    EXPECT_EQ(strokes(overlay()).back().width, 14);
}

TEST_F(DrawSessionTest, OneEraserDragIsOneUndo) {
    settings.draw.autoClear = DrawAutoClear::keep;
    owner().begin();
    DrawSession& s = overlay();
    // Three level lines that the upright eraser drag below crosses one after the other.
    for (double y : {100.0, 200.0, 300.0}) drag({{100, y}, {300, y}});
    s.setTool(DrawTool::eraser);
    drag({{200, 90}, {200, 150}, {200, 200}, {200, 250}, {200, 310}});
    EXPECT_TRUE(strokes(s).empty());
    // A single undo brings back all three, so the whole drag was one step.
    key(6, F::command);
    EXPECT_EQ(strokes(s).size(), 3u);
}

TEST_F(DrawSessionTest, Text) {
    owner().begin();
    DrawSession& s = overlay();
    s.setTool(DrawTool::text);
    click({200, 300});
    DrawTextField* field = s.textField();
    ASSERT_TRUE(field);
    // The field's top left corner sits at the click, in the canvas's own points from the top.
    EXPECT_EQ(field->geometry(), QRect(200, 300, 320, 34));

    type("   ");
    key(36);   // Return
    EXPECT_FALSE(s.textField());
    EXPECT_TRUE(strokes(s).empty()) << "blanks only add nothing";

    click({200, 300});
    type("abc");
    key(53);   // Escape stays with the field
    EXPECT_FALSE(s.textField());
    EXPECT_TRUE(strokes(s).empty());
    // Escape closed only the field and threw its text away; the drawing goes on.
    EXPECT_TRUE(owner().active());

    click({200, 300});
    type("Hi");
    key(6, F::command);   // ⌘Z goes to the field, not to the drawing
    key(1, F::command);
    EXPECT_TRUE(s.textField());
    type("!");
    // This press ends the field and adds its text. It must not open a second field, although the
    // text tool is still chosen.
    click({600, 600});    // a click elsewhere commits, and only commits
    EXPECT_FALSE(s.textField());
    ASSERT_EQ(strokes(s).size(), 1u);
    const DrawStroke& t = strokes(s)[0];
    EXPECT_EQ(t.tool, DrawTool::text);
    EXPECT_EQ(t.fontSize, 24);
    // The click at 300 from the top is 600 in the document.
    EXPECT_EQ(t.points[0], (DrawPoint{200, 600}));
    EXPECT_LT(t.points[1].y, 600) << "the text hangs down from the click";
    EXPECT_EQ(t.color, 0xE53935u);
    settle();
}

// Both added pages stay in the open board and are dropped only at closing, so just the first page
// with its stroke reaches the file.
TEST_F(DrawSessionTest, ClosingDropsTrailingEmptyPages) {
    owner().toggleWhiteboard();
    drag({{100, 100}, {300, 100}});
    board().addPage();
    board().addPage();
    // Back to the first page, so the empty ones lie behind the page shown.
    key(123);
    key(123);
    EXPECT_EQ(board().pageIndex(), 0);
    EXPECT_EQ(board().pageCount(), 3);
    key(53);
    EXPECT_FALSE(owner().whiteboardActive());
    auto saved = boards->loadBoard();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->pages.size(), 1u);
}

TEST_F(DrawSessionTest, ADamagedBoardFileIsKept) {
    // Broken JSON is in place before the board first opens. It has to open with one empty page and
    // not fail.
    writeFileAtomically(boards->file(), "{ 壊れた");
    owner().toggleWhiteboard();
    ASSERT_TRUE(owner().whiteboardActive());
    EXPECT_EQ(board().pageCount(), 1);
    EXPECT_TRUE(strokes(board()).empty());
    drag({{100, 100}, {300, 100}});
    // The ending is added to the whole file name and does not replace its extension. The content
    // must be unchanged.
    EXPECT_EQ(readFile(std::filesystem::path(boards->file()) += ".damaged"), "{ 壊れた");
    // Read while the board is still open, so the stroke was saved without closing.
    EXPECT_EQ(boards->loadBoard()->pages[0].size(), 1u) << "the board saves beside it";
}

TEST_F(DrawSessionTest, ToolbarFollowsTheSession) {
    owner().begin();
    DrawToolbarPanel* bar = overlay().toolbar();
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isShown());
    // Top of the screen's visible frame, centered.
    EXPECT_EQ(bar->frame().y, 25 + 8);
    // 720 is the middle of a 1440-point screen; one point of slack allows for rounding.
    EXPECT_NEAR(bar->frame().x + bar->frame().width / 2, 720, 1);
    // Its first click acts: the eraser button.
    auto* eraser = bar->view()->buttons()[7];
    // A point inside the button, taken to the panel's coordinates; the panel's frame then makes it
    // global for the click.
    const QPoint at = eraser->mapTo(bar, QPoint(15, 15));
    click({bar->frame().x + at.x(), bar->frame().y + at.y()});
    EXPECT_EQ(overlay().tool(), DrawTool::eraser);
    EXPECT_FALSE(bar->view()->button("undo")->isEnabled());
    overlay().setTool(DrawTool::pen);
    drag({{100, 400}, {300, 400}});
    EXPECT_TRUE(bar->view()->button("undo")->isEnabled());
    // Hiding the toolbar by its setting while one is shown must not disturb the ending.
    settings.draw.showToolbar = false;
    owner().end();
    EXPECT_FALSE(owner().overlay());
}

// The panels go later, as one of them may be in its own click; the window server must not keep
// routing to them meanwhile, nor hear from them after it is gone.
TEST_F(DrawSessionTest, AClosedDrawingLeavesTheWindowListAtOnce) {
    twoScreens();
    owner().begin();
    std::vector<platform::OwnWindows::Id> ids;
    const platform::Rect bar = overlay().toolbar()->frame();
    // One point just inside the toolbar's corner, then one on each screen away from it.
    for (platform::Point at : {platform::Point{bar.x + 2, bar.y + 2}, platform::Point{100, 400}, platform::Point{2000, 400}})
        if (auto id = desktop.ownWindows.windowAt(at)) ids.push_back(*id);
    ASSERT_EQ(ids.size(), 3u) << "the toolbar and a panel on each screen";
    owner().end();
    // Nothing settles between end and this check, so the windows must leave the list during end
    // itself and not with their later deletion.
    for (auto id : ids) EXPECT_EQ(desktop.ownWindows.window(id), nullptr) << id;
}

} // namespace
} // namespace varnok

namespace varnok {
namespace {

class DrawToolbarStateSessionTest : public testing::DrawFixture {};

TEST_F(DrawToolbarStateSessionTest, TheSessionWritesItsState) {
    // Three empty pages with the last one, index 2, as the current page. Opening keeps them all;
    // only closing trims.
    WhiteboardStore::saveBoard({{}, {}, {}}, 2, boards->file());
    owner().toggleWhiteboard();
    DrawToolbarState& state = owner().board()->toolbarState();
    EXPECT_EQ(state.pageText(), "3／3");
    EXPECT_TRUE(state.canPrev());
    EXPECT_FALSE(state.canNext());
    EXPECT_TRUE(state.isBoard());
    owner().closeBoard();

    owner().begin();
    DrawSession* s = owner().overlay();
    // One drag must report these eight fields once each and in this order, even the tool and the
    // colour, whose values did not change.
    std::vector<DrawToolbarState::Field> order;
    auto sub = s->toolbarState().observe([&](DrawToolbarState::Field f) { order.push_back(f); });
    drag({{100, 100}, {200, 100}});
    using F = DrawToolbarState::Field;
    EXPECT_EQ(order, (std::vector<F>{F::tool, F::colorIndex, F::canUndo, F::hasStrokes, F::finishLabel, F::pageText,
                                     F::canPrev, F::canNext}));
    owner().undo();
    EXPECT_FALSE(s->toolbarState().hasStrokes());
    EXPECT_FALSE(s->toolbarState().canUndo());

    // Actions of a dropped session do nothing.
    auto finish = s->toolbarState().finish;
    auto pick = s->toolbarState().pickTool;
    // Ends the subscription while the state it watches still exists.
    sub.reset();
    owner().end();
    EXPECT_FALSE(owner().overlay());
    // The owner has dropped the session by now, so these calls must neither reach it nor start a
    // new drawing.
    finish();
    pick(DrawTool::eraser);
    EXPECT_FALSE(owner().overlay());
}

// The view works on a bare state without a session. The state is declared first so that it
// outlives the view, and the fixture provides the application that widgets need.
TEST_F(DrawToolbarStateSessionTest, NoColoursStillShowBothDividers) {
    DrawToolbarState state;
    DrawToolbarView view(state);
    EXPECT_TRUE(view.dots().empty());
    EXPECT_EQ(view.dividers().size(), 2u);
}

} // namespace
} // namespace varnok
