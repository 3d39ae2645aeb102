/*
 * Checks the keyboard picture that shows which keys the remap rules use under one modifier
 * combination. The math part turns side modifiers into Carbon masks, picks the combination to show
 * and sorts rules onto keys or off the picture. The board then draws that result from the model's
 * rules, group and search, and a click on a key sets editingRule or opens a list of its rules. The
 * sizing tests check how the width decides the key size and whether text fits.
 */
#include "launcher/views/KeyboardMap.h"
#include "key-controls/KeyboardCaps.h"
#include "look/ModifierComboPicker.h"
#include "remap/RemapKeyboardMath.h"
#include "remap/views/RemapKeyboard.h"
#include "remap/views/RuleTexts.h"

#include "RemapViewsFixture.h"

#include <QCoreApplication>

namespace varnok::testing {
namespace {

using RemapKeyboardTest = RemapViewsFixture;
namespace M = RemapKeyboardMath;

TEST_F(RemapKeyboardTest, TheMathOfCombinationsAndTheDefaultOne) {
    EXPECT_EQ(M::carbon(SideMod::rcmd), 0x100u);
    EXPECT_EQ(M::carbon(SideMod::lcmd | SideMod::rshift | SideMod::fn), 0x100u | 0x200u | KeyCombo::fn);
    // A layer such as kana has no Carbon bit, so the whole combination has no mask, even though
    // command alone would have one.
    EXPECT_EQ(M::carbon(SideMod::kana | SideMod::lcmd), std::nullopt);
    // 0x1B00 is ⌃⌥⇧⌘, that is 0x1000 + 0x800 + 0x200 + 0x100, and the result has one side bit for
    // each of the four.
    EXPECT_EQ(M::sideMods(0x1B00), 0x2Bu);
    EXPECT_EQ(M::label(0), "なし");

    const std::set<std::uint32_t> drawn = KeyboardLayout::all(KeyboardLayout::usRows());
    struct Case {
        const char* name;
        std::vector<std::uint64_t> mods;
        std::uint32_t shown;
    };
    // With nothing chosen, the combination used by the most rules is shown. Left and right count
    // together, so the last case is a tie of two against two, and 0x100 wins over 0x200.
    const Case cases[] = {
        {"nothing: ⌘", {}, 0x100},
        {"three hyper, two plain", {0x2B, 0x2B, 0x2B, 0, 0}, 0x1B00},
        {"two ⌘, two ⇧: the smaller mask", {SideMod::lcmd, SideMod::rcmd, SideMod::lshift, SideMod::rshift}, 0x100},
    };
    for (const Case& c : cases) {
        std::vector<RemapRule> list;
        for (std::uint64_t m : c.mods) list.push_back(keyRule(0, m));
        EXPECT_EQ(M::contents(list, drawn, std::nullopt).shown, c.shown) << c.name;
    }
    // A layer, a modifier key alone and a keypad key are off the picture whatever is chosen.
    std::vector<RemapRule> list{keyRule(0, SideMod::kana), keyRule(54), keyRule(83), keyRule(1, SideMod::rcmd)};
    // Only the right command rule on key 1 can be drawn, and it counts under 0x100. The chosen
    // 0x200 has no rules, so no key is filled, yet the count for the other combination remains.
    const auto c = M::contents(list, drawn, 0x200);
    EXPECT_EQ(c.offMap.size(), 3u);
    EXPECT_EQ(c.counts, (std::map<std::uint32_t, int>{{0x100, 1}}));
    EXPECT_TRUE(c.byKey.empty());
    EXPECT_EQ(M::contents(list, drawn, std::nullopt).byKey.at(1).size(), 1u);
}

TEST_F(RemapKeyboardTest, KeysTheirTextsAndClicks) {
    RuleTexts texts(model);
    RemapTarget heading = RemapTarget::make(RemapTargetKind::heading);
    heading.amount = 2;
    RemapTarget menu = RemapTarget::make(RemapTargetKind::menu);
    menu.menu = {"ファイル", "新規フォルダ"};
    RemapTarget palette = RemapTarget::make(RemapTargetKind::palette);
    // This id names no palette, so the key can only show the general word for one.
    palette.palette = Uuid::random();
    RemapRule off = keyRule(2, SideMod::lcmd);
    off.enabled = false;
    model.rules.set({RemapRule::make(true, 0, SideMod::lcmd, RemapTrigger::press, heading),
                     RemapRule::make(true, 1, SideMod::rcmd, RemapTrigger::press, menu),
                     RemapRule::make(true, 3, SideMod::lcmd, RemapTrigger::press, palette),
                     RemapRule::make(true, 3, SideMod::lcmd, RemapTrigger::double_, heading), off,
                     keyRule(104), keyRule(0, SideMod::kana)});
    model.remapGroup.set(RemapGroup::app("com.apple.Safari"));   // not offered: all rules
    RemapKeyboard board(views(), texts, std::nullopt);
    board.resize(1000, 700);
    EXPECT_EQ(board.contents().shown, 0x100u);
    const TargetItems& items = views().items;
    EXPECT_EQ(RuleCap::shortText(board.ruleCap(0)->rules().front(), items), "見出し 2");
    EXPECT_EQ(RuleCap::shortText(board.ruleCap(1)->rules().front(), items), "新規フォルダ");
    EXPECT_EQ(RuleCap::shortText(board.ruleCap(3)->rules().front(), items), "パレット");
    EXPECT_EQ(board.ruleCap(3)->rules().size(), 2u);
    EXPECT_TRUE(board.ruleCap(2)->faded());
    EXPECT_FALSE(board.ruleCap(0)->faded());
    // Both command keys lit, caps never.
    int lit = 0;
    for (ModifierCap* m : board.modifierCaps()) lit += m->on();
    EXPECT_EQ(lit, 2);
    EXPECT_TRUE(board.showsOffMap());
    // The two rules off the picture are the one on code 104 and the one on the kana layer.
    EXPECT_EQ(board.offMapButtons().size(), 2u);

    // The free arrows are named by their keys, not " 空き".
    RuleCap* up = board.ruleCap(126);
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(up->accessibleText(), (KeyCombo{126, 0}.keyText() + " 空き"));
    EXPECT_EQ(up->help(), "このキーで追加");
    EXPECT_EQ(board.ruleCap(125)->code(), 125u);

    // One rule opens it; two open the list, whose last row adds on the key.
    board.ruleCap(0)->click();
    ASSERT_TRUE(model.editingRule.get());
    EXPECT_EQ(model.editingRule.get()->fromCode, 0u);
    // Cleared so that the next check of editingRule can only be met by the click on the list's
    // last row.
    model.editingRule.set(std::nullopt);
    board.ruleCap(3)->click();
    ASSERT_NE(board.ruleCap(3)->popover(), nullptr);
    auto rows = board.ruleCap(3)->popoverButtons();
    ASSERT_EQ(rows.size(), 3u);
    rows.back()->click();
    ASSERT_TRUE(model.editingRule.get());
    // The new rule exists only in editingRule until it is saved, so the model still holds its
    // seven rules.
    EXPECT_EQ(model.rules.get().size(), 7u);

    // A free key under ⌃⌥⇧⌘ in an application's group: a new rule for it on that key.
    model.rules.modify([](auto& rules) { rules.push_back(keyRule(9, 0, {"com.apple.Safari"})); });
    // The rule just added names Safari, which makes this group exist. Earlier the same setting had
    // no effect, because no rule belonged to it.
    model.remapGroup.set(RemapGroup::app("com.apple.Safari"));
    board.choose(0x1B00);
    board.ruleCap(12)->click();
    ASSERT_TRUE(model.editingRule.get());
    const RemapRule& added = *model.editingRule.get();
    EXPECT_EQ(added.fromCode, 12u);
    EXPECT_EQ(added.requiredMods, 0x2Bu);
    EXPECT_TRUE(added.anySide);
    EXPECT_EQ(added.trigger, RemapTrigger::press);
    EXPECT_EQ(added.target.key.keyCode, RemapRule::unsetCode);
    EXPECT_EQ(added.appScope, AppScope::only);
    EXPECT_EQ(added.apps, std::vector<std::string>{"com.apple.Safari"});
    EXPECT_EQ(model.rules.get().size(), 8u);

    // A search that a rule misses takes it off its key, the counts and the list.
    model.remapGroup.set(RemapGroup::all());
    board.choose(0x100);
    // Two rules have a heading target, on key 0 and on the double press of key 3, so the count
    // under 0x100 may not exceed two.
    model.remapSearch.set("見出し");
    EXPECT_TRUE(board.ruleCap(1)->rules().empty());
    EXPECT_FALSE(board.contents().counts.contains(0x100) && board.contents().counts.at(0x100) > 2);
}

TEST_F(RemapKeyboardTest, TheViewSizesFromItsWholeWidthBesideItsScrollBar) {
    RuleTexts texts(model);
    RemapKeyboard board(views(), texts, std::nullopt);
    board.resize(1020, 700);
    board.show();
    // The size is read after the pending events have run, so that the show and the layout have
    // taken effect.
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(board.sizing().unit, 62);
    EXPECT_TRUE(board.sizing().showText);
}

TEST_F(RemapKeyboardTest, SizingFromTheWidth) {
    const auto& rows = KeyboardLayout::usRows();
    // A width of 300 is too small for the whole keyboard, so the values here are the lower limits.
    // The 2000 below tests the upper end, where the cap height stops at 80.
    const auto narrow = RuleMapSizing::compute(300, rows);
    EXPECT_EQ(narrow.unit, 30);
    EXPECT_EQ(narrow.capHeight, 64);
    EXPECT_FALSE(narrow.showText);
    const auto wide = RuleMapSizing::compute(2000, rows);
    EXPECT_EQ(wide.capHeight, 80);
    EXPECT_TRUE(wide.showText);
    // The first row is lower than the others, 46 against a cap height of 80.
    EXPECT_EQ(wide.rowHeight(0), 46);
}

} // namespace
} // namespace varnok::testing
