/*
 * Tests the controls for choosing among options, together with the plain functions beneath them:
 * the list of modifier masks, their labels, and the breaking of items into rows. The controls hold
 * their choice through a Binding to a variable of the test, so a tick or click is checked by
 * reading that variable, and the control's title, count and selected state are checked against it.
 * Masks are sums of bits: 0x100 is ⌘, 0x200 ⇧, 0x800 ⌥, 0x1000 ⌃ and 0x20000 fn.
 */
#include "base/L10n.h"
#include "look/ChoiceTiles.h"
#include "look/FlowLayout.h"
#include "look/MIcon.h"
#include "look/ModifierComboPicker.h"
#include "look/ModifierCombos.h"
#include "remap/RemapKeyboardMath.h"
#include "settings/KeyCombo.h"
#include "LookFixture.h"

#include <QCheckBox>
#include <QTest>

#include <set>

namespace varnok {
namespace {

using Picker = looktest::LookTest;
using looktest::click;

// Four ordinary modifiers give 2 x 2 x 2 x 2 = 16 combinations. Putting them into a set shows that
// none occurs twice; the list runs from no modifier to all four.
TEST(ModifierCombosTest, OptionsOfAnEmptyMapAreTheSixteen) {
    const auto all = ModifierCombos::options({});
    ASSERT_EQ(all.size(), 16u);
    EXPECT_EQ(std::set<std::uint32_t>(all.begin(), all.end()).size(), 16u);
    EXPECT_EQ(all.front(), 0u);
    EXPECT_EQ(all.back(), KeyCombo::hyper);
}

TEST(ModifierCombosTest, ExtraMasksFollowOnceInAscendingOrder) {
    // ⌘ is one of the sixteen already and must not appear again, so only fn and fn⌘ are added: 16
    // + 2 = 18. fn has the smaller mask and comes first.
    const auto opts = ModifierCombos::options({{KeyCombo::fn | KeyCombo::command, 2}, {KeyCombo::command, 4},
                                               {KeyCombo::fn, 1}});
    ASSERT_EQ(opts.size(), 18u);
    EXPECT_EQ(opts[16], KeyCombo::fn);
    EXPECT_EQ(opts[17], KeyCombo::fn | KeyCombo::command);
}

struct LabelCase {
    std::uint32_t mask;
    const char* label;
};
TEST(RemapKeyboardMathTest, LabelsReadFnControlOptionShiftCommand) {
    // The label's order is fixed and does not depend on the size of the bits: 0x20100 reads fn⌘,
    // and 0x1B00 = 0x1000 + 0x800 + 0x200 + 0x100 reads ⌃⌥⇧⌘.
    const LabelCase cases[] = {
        {0, "なし"}, {0x100, "⌘"}, {0x300, "⇧⌘"}, {0x1B00, "⌃⌥⇧⌘"}, {0x20100, "fn⌘"},
    };
    for (const LabelCase& c : cases) EXPECT_EQ(RemapKeyboardMath::label(c.mask), c.label) << c.mask;
}

struct FlowCase {
    const char* name;
    std::vector<QSizeF> sizes;
    double maxWidth;
    std::vector<std::vector<int>> rows;
    QSizeF measured;
};
TEST(FlowLayoutTest, RowsBreakWhereTheNextItemWouldPassTheWidth) {
    // The gap is 2 both between items and between rows. 40 + 2 + 50 = 92 just fits in 92; at 91
    // the second item wraps and the height becomes 10 + 2 + 20 = 32. An item wider than the limit
    // is still placed, alone on its row, and the measured width then exceeds the limit: 300 for a
    // limit of 100.
    const FlowCase cases[] = {
        {"exact fit stays", {{40, 10}, {50, 20}}, 92, {{0, 1}}, {92, 20}},
        {"one point less wraps", {{40, 10}, {50, 20}}, 91, {{0}, {1}}, {50, 32}},
        {"wide child gets its own row", {{10, 5}, {300, 8}, {10, 5}}, 100, {{0}, {1}, {2}}, {300, 22}},
        {"no children", {}, 100, {}, {0, 0}},
        {"unlimited width is one row", {{10, 5}, {20, 6}}, FlowLayout::unlimited, {{0, 1}}, {32, 6}},
    };
    for (const FlowCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<int>> got;
        for (const auto& r : FlowLayout::rows(c.sizes, c.maxWidth, 2)) got.push_back(r.items);
        EXPECT_EQ(got, c.rows);
        EXPECT_EQ(FlowLayout::measure(c.sizes, c.maxWidth, 2), c.measured);
    }
}

TEST_F(Picker, TickingCommandThenShiftChoosesShiftCommand) {
    std::uint32_t sel = 0;
    ModifierComboPicker picker({{0x300, 2}}, Binding<std::uint32_t>::of(sel));
    EXPECT_EQ(picker.title(), "修飾キーなしの割り当て");
    EXPECT_EQ(picker.countText(), "0件");
    const auto boxes = picker.checkBoxes();
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0]->text().toStdString(), "⌃ control");
    EXPECT_EQ(boxes[3]->text().toStdString(), "⌘ command");
    // Boxes stand in the order control, option, shift, command, so index 3 adds 0x100 and index 2
    // adds 0x200. Each tick changes its own bit only: taking ⌘ away from 0x300 leaves 0x200.
    boxes[3]->setChecked(true);
    boxes[2]->setChecked(true);
    EXPECT_EQ(sel, 0x300u);
    EXPECT_EQ(picker.title(), "⇧⌘ を押したときの割り当て");
    // The count is looked up for the exact mask chosen, here the entry for 0x300; a mask without
    // an entry counts 0.
    EXPECT_EQ(picker.countText(), "2件");
    boxes[3]->setChecked(false);
    EXPECT_EQ(sel, 0x200u);
}

TEST_F(Picker, UsedCombinationsAreOrderedAndZeroCountsLeftOut) {
    std::uint32_t sel = 0x100;
    // Higher counts come first and equal counts go by ascending mask, so 0x300 stands before 0x900
    // though it is given later. Entries of zero or less get no button.
    ModifierComboPicker picker({{0x900, 3}, {0x100, 5}, {0x300, 3}, {0x1000, 0}, {0x800, -1}},
                               Binding<std::uint32_t>::of(sel));
    std::vector<std::string> labels;
    for (auto* b : picker.comboButtons()) labels.push_back(b->label() + " " + std::to_string(b->count()));
    EXPECT_EQ(labels, (std::vector<std::string>{"⌘ 5", "⇧⌘ 3", "⌥⌘ 3"}));
    EXPECT_TRUE(picker.comboButtons()[0]->selected());
    EXPECT_EQ(picker.comboButtons()[1]->toolTip().toStdString(), "⇧⌘ の割り当て 3件を出す");
    EXPECT_EQ(picker.comboButtons()[1]->accessibleName().toStdString(), "⇧⌘、3件");
    EXPECT_EQ(picker.emptyText(), "");
}

TEST_F(Picker, WithoutUsedCombinationsItSaysSo) {
    std::uint32_t sel = 0;
    // An entry with count 0 is the same as no entry: the map is not empty, yet the text for the
    // empty state appears.
    ModifierComboPicker picker({{0x100, 0}}, Binding<std::uint32_t>::of(sel));
    EXPECT_TRUE(picker.comboButtons().empty());
    EXPECT_EQ(picker.emptyText(), "まだありません");
}

TEST_F(Picker, AnFnCombinationIsSelectableAndTheBoxesShowOnlyOrdinaryBits) {
    std::uint32_t sel = 0;
    ModifierComboPicker picker({{KeyCombo::fn | KeyCombo::command, 4}}, Binding<std::uint32_t>::of(sel));
    picker.adjustSize();
    ASSERT_EQ(picker.comboButtons().size(), 1u);
    EXPECT_EQ(picker.comboButtons()[0]->label(), "fn⌘");
    // The picker is never shown here, so the button is given its size by hand before it is
    // clicked.
    picker.comboButtons()[0]->resize(picker.comboButtons()[0]->sizeHint());
    click(*picker.comboButtons()[0]);
    EXPECT_EQ(sel, KeyCombo::fn | KeyCombo::command);
    std::vector<bool> ticked;
    for (QCheckBox* b : picker.checkBoxes()) ticked.push_back(b->isChecked());
    // fn has no box of its own. The selection keeps the fn bit while the boxes show just the ⌘
    // part, so the title and not the boxes tells the whole choice.
    EXPECT_EQ(ticked, (std::vector<bool>{false, false, false, true}));
    EXPECT_EQ(picker.title(), "fn⌘ を押したときの割り当て");
    EXPECT_TRUE(picker.comboButtons()[0]->selected());
}

TEST_F(Picker, ComboButtonsAre32High) {
    std::uint32_t sel = 0;
    ModifierComboPicker picker({{0x100, 1}}, Binding<std::uint32_t>::of(sel));
    EXPECT_EQ(picker.comboButtons()[0]->sizeHint().height(), 32);
}

enum class Place { left, right, top, bottom, center };
const std::vector<std::pair<Place, std::string>> kFive = {
    {Place::left, "左"}, {Place::right, "右"}, {Place::top, "上"}, {Place::bottom, "下"}, {Place::center, "中央"}};

TEST_F(Picker, FiveTilesInThreeColumnsKeepTheColumnWidths) {
    Place p = Place::top;
    ChoiceTiles<Place> tiles(kFive, Binding<Place>::of(p), 3);
    tiles.resize(600, tiles.sizeHint().height());
    tiles.show();
    QApplication::processEvents();
    ASSERT_EQ(tiles.tiles().size(), 5u);
    // Five tiles in three columns fill one row and two places of the next; one filler takes the
    // place left over (2 x 3 - 5 = 1). It keeps tiles 3 and 4 as wide as those above them instead
    // of letting them spread over the row.
    EXPECT_EQ(tiles.fillers().size(), 1u);
    EXPECT_EQ(tiles.tiles()[3]->y(), tiles.tiles()[4]->y());
    EXPECT_GT(tiles.tiles()[3]->y(), tiles.tiles()[0]->y());
    EXPECT_EQ(tiles.tiles()[3]->width(), tiles.tiles()[0]->width());
    EXPECT_EQ(tiles.tiles()[4]->width(), tiles.tiles()[2]->width());
    EXPECT_TRUE(tiles.tiles()[2]->selected());
    click(*tiles.tiles()[4]);
    EXPECT_EQ(p, Place::center);
    EXPECT_TRUE(tiles.tiles()[4]->selected());
    EXPECT_FALSE(tiles.tiles()[2]->selected());
}

TEST_F(Picker, FullRowsNeedNoFillersAndNoOptionsNoTiles) {
    Place p = Place::left;
    // Four options in two columns leave no gap, hence no filler. Zero columns is refused with an
    // exception.
    ChoiceTiles<Place> full({kFive.begin(), kFive.begin() + 4}, Binding<Place>::of(p), 2);
    EXPECT_TRUE(full.fillers().empty());
    ChoiceTiles<Place> none({}, Binding<Place>::of(p), 2);
    EXPECT_TRUE(none.tiles().empty());
    EXPECT_THROW(ChoiceTiles<Place>(kFive, Binding<Place>::of(p), 0), std::invalid_argument);
}

TEST_F(Picker, TilesShowNotesAndIconsOnlyWhereGiven) {
    Place p = Place::center;
    int writes = 0;
    // Counts the writes as well as storing the value, so that a second click on the chosen tile
    // can be seen: it writes again, giving 2.
    Binding<Place> b{[&] { return p; }, [&](const Place& v) { p = v; ++writes; }};
    ChoiceTiles<Place> tiles({kFive[0], kFive[1]}, b, 2, {{Place::left, "左半分に寄せる"}}, {{Place::right, "east"}});
    // The bound value, center, is not among the two options offered. That is allowed and simply
    // leaves no tile selected.
    for (auto* t : tiles.tiles()) EXPECT_FALSE(t->selected());
    EXPECT_NE(tiles.tiles()[0]->noteLabel(), nullptr);
    EXPECT_EQ(tiles.tiles()[0]->iconView(), nullptr);
    EXPECT_EQ(tiles.tiles()[1]->noteLabel(), nullptr);
    ASSERT_NE(tiles.tiles()[1]->iconView(), nullptr);
    EXPECT_EQ(tiles.tiles()[1]->iconView()->name(), "east");
    tiles.resize(400, 80);
    tiles.show();
    QApplication::processEvents();
    click(*tiles.tiles()[0]);
    click(*tiles.tiles()[0]);
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(p, Place::left);
}

} // namespace
} // namespace varnok
