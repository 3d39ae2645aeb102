/*
 * Checks how a rule list is grouped into display rows and how modifier bits are converted between
 * sided and Carbon form. Heading rules that agree in trigger, modifiers, side choice and
 * application scope join into one row, ordered by level; other rules get a row each. The tests
 * reduce the rows to a short string such as "H6 1" and then compare ids to see which rules went
 * where.
 */
#include "remap/RemapKeyboardMath.h"
#include "remap/RemapRow.h"

#include <gtest/gtest.h>

namespace varnok {
namespace {

// A press rule for a heading level. An empty application list leaves the scope at its default;
// otherwise the rule applies only to those applications.
RemapRule heading(std::uint32_t code, std::int64_t level, std::uint64_t mods, std::vector<std::string> apps = {},
                  bool anySide = false) {
    RemapTarget t = RemapTarget::make(RemapTargetKind::heading);
    t.amount = level;
    RemapRule r = RemapRule::make(true, code, mods, RemapTrigger::press, t);
    r.anySide = anySide;
    if (!apps.empty()) {
        r.appScope = AppScope::only;
        r.apps = std::move(apps);
    }
    return r;
}

// "1" per one row, "H<n>" per run of n.
std::string shape(const std::vector<RemapRow>& rows) {
    std::string s;
    for (const RemapRow& r : rows)
        s += (s.empty() ? "" : " ") +
             (r.kind == RemapRow::Kind::one ? std::string("1") : "H" + std::to_string(r.rules.size()));
    return s;
}

TEST(RemapRow, Rows) {
    EXPECT_TRUE(RemapRow::rows({}).empty());
    EXPECT_EQ(shape(RemapRow::rows({heading(18, 1, SideMod::lcmd)})), "1");

    // The self-test's case: six on 1 to 6 with left ⌥⌘, either side, one application, then the key 7.
    std::vector<RemapRule> six;
    // The key codes of the digits 1 to 6 in digit order. 5 is 23 and 6 is 22, so sorting by code
    // would swap these two levels.
    const std::uint32_t codes[] = {18, 19, 20, 21, 23, 22};
    for (int i = 0; i < 6; ++i) six.push_back(heading(codes[i], i + 1, 0x28, {"com.x"}, true));
    RemapRule seven = RemapRule::make(true, 26, 0x28, RemapTrigger::press, RemapTarget::make(RemapTargetKind::key));
    seven.appScope = AppScope::only;
    seven.apps = {"com.x"};
    auto list = six;
    list.push_back(seven);
    const auto rows = RemapRow::rows(list);
    EXPECT_EQ(shape(rows), "H6 1");
    // A joined row takes the id of its first rule, the one with the lowest level.
    EXPECT_EQ(rows[0].id(), six[0].id);
    EXPECT_EQ(rows[1].id(), seven.id);

    // ⌘1–3 and ⌥4–6; application lists in another order join; another side choice does not.
    std::vector<RemapRule> two;
    for (int i = 0; i < 3; ++i) two.push_back(heading(codes[i], i + 1, SideMod::lcmd));
    for (int i = 3; i < 6; ++i) two.push_back(heading(codes[i], i + 1, SideMod::lopt));
    EXPECT_EQ(shape(RemapRow::rows(two)), "H3 H3");
    EXPECT_EQ(shape(RemapRow::rows({heading(18, 1, 8, {"a", "b"}), heading(19, 2, 8, {"b", "a"})})), "H2");
    EXPECT_EQ(shape(RemapRow::rows({heading(18, 1, 8, {}, true), heading(19, 2, 8, {}, false)})), "1 1");

    // The order 3, 1, 2: one run in level order where the 3 stood.
    RemapRule other = RemapRule::make(true, 0, 0, RemapTrigger::press, RemapTarget::make(RemapTargetKind::key));
    // Level 3 stands first and an unrelated rule splits the list, so the run has to be gathered
    // across the gap and sorted, yet keep the place of its earliest member.
    const RemapRule h3 = heading(20, 3, 8), h1 = heading(18, 1, 8), h2 = heading(19, 2, 8);
    const auto ordered = RemapRow::rows({h3, other, h1, h2});
    ASSERT_EQ(shape(ordered), "H3 1");
    EXPECT_EQ(ordered[0].id(), h1.id);
    EXPECT_EQ(ordered[0].rules[2].id, h3.id);

    // A double trigger, a digit of another level and a keypad digit stay alone.
    RemapRule twice = heading(19, 2, 8);
    twice.trigger = RemapTrigger::double_;
    EXPECT_EQ(shape(RemapRow::rows({heading(18, 1, 8), twice})), "1 1");
    EXPECT_EQ(shape(RemapRow::rows({heading(18, 1, 8), heading(18, 2, 8)})), "1 1");
    EXPECT_EQ(shape(RemapRow::rows({heading(18, 1, 8), heading(83, 1, 8)})), "1 1");
}

TEST(RemapKeyboardMath, Conversions) {
    // Carbon has one bit per modifier whatever the side: control 0x1000 and command 0x100 give
    // 0x1100. A layer bit such as kana has no counterpart, so the result is empty rather than a
    // combination with less in it.
    EXPECT_EQ(RemapKeyboardMath::carbon(SideMod::lctrl | SideMod::rcmd), 0x1100u);
    EXPECT_EQ(RemapKeyboardMath::carbon(SideMod::fn | SideMod::ropt | SideMod::rshift), 0x20000u | 0x800 | 0x200);
    EXPECT_EQ(RemapKeyboardMath::carbon(SideMod::kana | SideMod::lcmd), std::nullopt);
    EXPECT_EQ(RemapKeyboardMath::carbon(0), 0u);
    // The way back cannot know the side and picks the left one: 0x1B00 is 0x1000, 0x800, 0x200 and
    // 0x100.
    EXPECT_EQ(RemapKeyboardMath::sideMods(0x1B00 | 0x20000), SideMod::lctrl | SideMod::lopt | SideMod::lshift |
                                                                   SideMod::lcmd | SideMod::fn);
    RemapRule r = RemapRule::make(true, 0, SideMod::lcmd, RemapTrigger::press, RemapTarget::make(RemapTargetKind::key));
    EXPECT_TRUE(RemapKeyboardMath::onMap(r, {0, 1}));
    EXPECT_FALSE(RemapKeyboardMath::onMap(r, {1}));
    // The key is still among the given codes, but the layer bit alone takes the rule off the map.
    r.requiredMods |= SideMod::eisu;
    EXPECT_FALSE(RemapKeyboardMath::onMap(r, {0}));
}

} // namespace
} // namespace varnok
