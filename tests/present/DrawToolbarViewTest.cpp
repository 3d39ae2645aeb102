/*
 * Drives the toolbar widget through the state it shows: a test fills the state, builds a view over
 * it, then reads the buttons, dots and dividers or clicks them. Changes made after the view exists
 * must show up in it, and clicks must come back out through the state's callbacks. The last two
 * tests check the icon table against the built font file and the conversions between QColor and
 * packed RGB numbers.
 */
#include "DrawFixture.h"

#include "look/MaterialSymbols.h"
#include "look/Theme.h"
#include "present/views/DrawColors.h"
#include "present/views/DrawIcon.h"

#include <QEnterEvent>
#include <QRawFont>

namespace varnok {
namespace {

class DrawToolbarViewTest : public ::testing::Test {
protected:
    // The application has to exist before the tests make widgets, so it comes first; the icon font
    // is registered before any view is built.
    void SetUp() override {
        testing::ensureDrawApplication();
        MaterialSymbols::registerFont(std::vector<std::filesystem::path>{MaterialSymbols::builtFontFolder()});
    }
    // A fixture member outlives the views, which are locals of the test bodies and keep working
    // from this state.
    DrawToolbarState state;

    std::vector<std::string> labels(const DrawToolbarView& v) {
        std::vector<std::string> out;
        for (auto* b : v.buttons()) out.push_back(b->label());
        return out;
    }
};

TEST_F(DrawToolbarViewTest, OverlayBar) {
    state.setColors({0xE53935, 0xFDD835, 0x43A047, 0x1E88E5, 0xFFFFFF});
    // Just the pen gets its own key. The highlighter keeps its default letter, which is why the
    // labels below show Q and H.
    state.setKeys({{DrawTool::pen, "Q"}});
    state.setColorIndex(2);
    DrawToolbarView view(state);
    // Eight tools come first, then undo, delete and close. Later checks rely on this order when
    // they use index 8 as the start of the tail.
    EXPECT_EQ(view.buttons().size(), 8u + 3u);
    EXPECT_EQ(view.dividers().size(), 2u);
    ASSERT_EQ(view.dots().size(), 5u);
    EXPECT_FALSE(view.pageText());
    EXPECT_EQ(labels(view)[0], "ペン（Q）");
    EXPECT_EQ(labels(view)[1], "蛍光ペン（H）");
    EXPECT_EQ(labels(view)[10], "描くのを終える（esc）");
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(view.dots()[i]->label(), "色 " + std::to_string(i + 1) + "（" + std::to_string(i + 1) + "）");
        // The colour index counts from 0 and the labels from 1, so index 2 selects the dot
        // labelled 3.
        EXPECT_EQ(view.dots()[i]->selected(), i == 2);
    }
    EXPECT_TRUE(view.buttons()[0]->selected());
    EXPECT_EQ(view.buttons()[0]->icon(), "ink_pen");
    std::vector<std::string> tail;
    for (std::size_t i = 8; i < view.buttons().size(); ++i) tail.push_back(view.buttons()[i]->icon());
    EXPECT_EQ(tail, (std::vector<std::string>{"undo", "delete", "close"}));
}

TEST_F(DrawToolbarViewTest, BoardBarAndActions) {
    state.setIsBoard(true);
    std::vector<std::string> called;
    state.prevPage = [&] { called.push_back("prev"); };
    state.nextPage = [&] { called.push_back("next"); };
    state.exportPage = [&] { called.push_back("export"); };
    state.pickTool = [&](DrawTool t) { called.push_back(std::string(caseName(t))); };
    DrawToolbarView view(state);
    EXPECT_TRUE(view.dots().empty());
    EXPECT_EQ(view.dividers().size(), 3u);
    ASSERT_TRUE(view.pageText());
    std::vector<std::string> icons;
    for (auto* b : view.buttons()) icons.push_back(b->icon());
    // The page controls go in between the tools and the three closing buttons, so the tools keep
    // indexes 0 to 7 on a board as well.
    EXPECT_EQ(std::vector<std::string>(icons.begin() + 8, icons.end()),
              (std::vector<std::string>{"chevron_left", "chevron_right", "add", "download", "undo", "delete", "close"}));
    // The view is already built here, so its page text and buttons have to follow the state
    // without being made again.
    state.setPageText("3／3");
    state.setCanPrev(true);
    state.setCanNext(false);
    EXPECT_EQ(view.pageText()->text(), "3／3");
    EXPECT_EQ(view.pageText()->accessibleName().toStdString(), "ページ 3／3");
    EXPECT_GE(view.pageText()->sizeHint().width(), 34);
    view.button("chevron_left")->click();
    view.button("chevron_right")->click();   // disabled: ignored
    view.button("download")->click();
    // Index 7 is the last tool. Its click passes the tool itself to pickTool, which records the
    // case name "eraser".
    view.buttons()[7]->click();
    EXPECT_EQ(called, (std::vector<std::string>{"prev", "export", "eraser"}));
}

TEST_F(DrawToolbarViewTest, DisabledButtonsAreDimAndShowNoHover) {
    DrawToolbarView view(state);
    view.show();
    auto* undo = view.button("undo");
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_EQ(undo->opacity(), 0.45);
    bool undone = false;
    // Bound after the view was made, yet the second click reaches it, so the view must look the
    // action up at click time. Binding it before the first click also shows that the disabled
    // button, not a missing action, stops that one.
    state.undo = [&] { undone = true; };
    undo->click();
    EXPECT_FALSE(undone);
    state.setCanUndo(true);
    EXPECT_EQ(undo->opacity(), 1.0);
    undo->click();
    EXPECT_TRUE(undone);

    // Hovering a disabled button paints nothing behind it.
    auto* clear = view.button("delete");
    // The enter event is sent by hand and handled before sendEvent returns, so the grab that
    // follows already shows the hover state.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(clear, &enter);
    // The sampled pixel lies near the left edge, to read the background colour and not the icon.
    const QImage dim = clear->grab().toImage();
    EXPECT_NE(QColor(dim.pixel(2, 15)).rgb(), Theme::hover.now().rgb());
    // A selected tool keeps the accent while hovered.
    auto* pen = view.buttons()[0];
    QApplication::sendEvent(pen, &enter);
    EXPECT_TRUE(pen->hovering());
    const QImage sel = pen->grab().toImage();
    EXPECT_EQ(QColor(sel.pixel(3, 15)).rgb(), Theme::accent.now().rgb());
}

TEST_F(DrawToolbarViewTest, ColumnTurnsTheDividers) {
    state.setColors({0xE53935});
    DrawToolbarView row(state);
    EXPECT_EQ(row.dividers()[0]->line().size(), QSizeF(1, 20));
    // Taken before the turn, because the same widget is measured again as a column afterwards.
    const QSize rowSize = row.sizeHint();
    state.setVertical(true);
    EXPECT_EQ(row.dividers()[0]->line().size(), QSizeF(20, 1));
    row.adjustSize();
    EXPECT_GT(row.sizeHint().height(), row.sizeHint().width());
    EXPECT_GT(rowSize.width(), rowSize.height());
    // 6 points around 30-point controls.
    EXPECT_EQ(row.sizeHint().width(), 42);
}

TEST_F(DrawToolbarViewTest, IconCodePointsAreInTheFont) {
    const auto file = MaterialSymbols::builtFontFolder() / std::string(MaterialSymbols::fileName);
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "the icon font is not built";
    // QRawFont reads this one file, with no fallback to other fonts, so a supported character
    // really is in the built font.
    QRawFont font(QString::fromStdString(file.string()), 24);
    ASSERT_TRUE(font.isValid());
    EXPECT_EQ(DrawIcon::codepoints().size(), 16u);
    for (const auto& [name, cp] : DrawIcon::codepoints()) {
        EXPECT_TRUE(font.supportsCharacter(static_cast<char32_t>(cp))) << name;
        // The same glyph as the font's own name for it.
        auto named = MaterialSymbols::codepoints().find(name);
        // Names that the font's own table lacks are passed over; where both tables know a name,
        // the code points must agree.
        if (named != MaterialSymbols::codepoints().end()) {
            EXPECT_EQ(named->second, cp) << name;
        }
    }
    // Each tool's icon needs an entry in the table, so a new tool without one fails here.
    for (DrawTool t : allCases<DrawTool>()) EXPECT_TRUE(DrawIcon::codepoints().count(std::string(icon(t))));
}

TEST(DrawColors, Conversions) {
    testing::ensureDrawApplication();
    const QColor red = DrawColors::rgb(0xE53935);
    // The packed number is red, green, blue from the top byte down: 0xE5 is 229, 0x39 is 57 and
    // 0x35 is 53.
    EXPECT_EQ(red.red(), 229);
    EXPECT_EQ(red.green(), 57);
    EXPECT_EQ(red.blue(), 53);
    EXPECT_EQ(red.alphaF(), 1.0);
    EXPECT_EQ(DrawColors::rgbValue(QColor(255, 0, 0)), 0xFF0000u);
    EXPECT_FALSE(DrawColors::rgbValue(std::nullopt));
    // A default-made QColor is invalid, and it gives no value, just as a missing colour does,
    // instead of passing for black.
    EXPECT_FALSE(DrawColors::rgbValue(QColor()));
    // Alpha is dropped, so a half-transparent colour gives the same number as the opaque one.
    EXPECT_EQ(DrawColors::rgbValue(QColor(10, 20, 30, 128)), DrawColors::rgbValue(QColor(10, 20, 30)));
    QColor half;
    half.setRgbF(0.5f / 255.0f * 3, 0, 0);   // 1.5 of 255 rounds away from zero
    EXPECT_EQ(DrawColors::rgbValue(half), 0x020000u);
    EXPECT_EQ(DrawColors::rgbValue(DrawColors::rgb(0x123456)), 0x123456u);
}

} // namespace
} // namespace varnok
