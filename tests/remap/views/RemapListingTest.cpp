/*
 * Checks how RemapListing turns the model's rules into what a list shows: sorted flat lists, parts
 * by group, rows that join a run of rules, and the texts for them. One test carries a single model
 * through successive rule sets, so each stage replaces the rules left by the one before. The
 * listing also reads the search text from that model, and the changes made through it are counted
 * by an observer.
 */
#include "app/AppModel.h"
#include "remap/views/RemapListing.h"

#include "RemapViewsFixture.h"

#include <gtest/gtest.h>

namespace varnok::testing {
namespace {

class ListingTest : public ::testing::Test, public ModelOverDesktop {
protected:
    ListingTest() : ModelOverDesktop("varnok-listing"), model(make()) { model.loadSample({}); }
    AppModel& model;
};

TEST_F(ListingTest, OrderPartsTextsAndChanges) {
    // F2 before F10, by the number's value.
    model.rules.set({keyRule(109), keyRule(120)});
    auto flat = RemapListing::flat(model, RemapGroup::all(), RemapSection::swap);
    ASSERT_EQ(flat.size(), 2u);
    // Code 109 is set first and is the smaller number, so neither insertion order nor code order
    // would put 120 in front.
    EXPECT_EQ(flat[0].fromCode, 120u);
    EXPECT_TRUE(RemapListing::parts(model, RemapGroup::all(), RemapSection::swap).empty());   // one group only

    model.rules.set({keyRule(0), keyRule(1, 0, {"com.apple.Safari"}), keyRule(2, 0, {"com.apple.mail"}),
                     keyRule(3, 0, {"com.apple.Terminal"}, AppScope::except)});
    const auto parts = RemapListing::parts(model, RemapGroup::all(), RemapSection::swap);
    // One part for everywhere, one for each of the two applications, and one for the rule that
    // excludes Terminal.
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[0].group, RemapGroup::everywhere());
    EXPECT_EQ(parts[3].group, RemapGroup::other());
    model.remapSearch.set("nothing matches this");
    EXPECT_TRUE(RemapListing::parts(model, RemapGroup::all(), RemapSection::swap).empty());
    EXPECT_EQ(RemapListing::emptyMessage(model.remapSearch.get(), RemapSection::swap),
              "「nothing matches this」に当たる入れ替えはありません");
    EXPECT_EQ(RemapListing::emptyMessage("", RemapSection::shortcut), "このアプリの割り当てはありません");
    // The search stays in the model, so left set it would still filter the listing below.
    model.remapSearch.set("");

    // A run of six as one row, switched and deleted in one assignment each.
    std::vector<RemapRule> six;
    // In digit order, not numeric order: 23 is paired with heading 5 and 22 with 6.
    const std::uint32_t codes[] = {18, 19, 20, 21, 23, 22};
    for (int i = 0; i < 6; ++i) six.push_back(headingRule(codes[i], i + 1));
    six[3].enabled = false;
    model.rules.set(six);
    const auto rows = RemapRow::rows(RemapListing::flat(model, RemapGroup::all(), RemapSection::shortcut));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(RemapListing::fromText(rows[0]), "⌥⌘1〜6");
    EXPECT_EQ(RemapListing::toText(rows[0]), "Markdown の見出し（1〜6）");
    int sets = 0;
    auto count = model.rules.observe([&sets] { ++sets; });
    RemapListing::setEnabled(model, rows[0].rules, true);
    EXPECT_EQ(sets, 1);
    for (const RemapRule& r : model.rules.get()) EXPECT_TRUE(r.enabled);
    EXPECT_EQ(RemapListing::deleteTitle(1), "この割り当てを削除しますか？");
    EXPECT_EQ(RemapListing::deleteTitle(rows[0].rules.size()), "6件の割り当てを削除しますか？");
    RemapListing::remove(model, rows[0].rules);
    // The count runs on from setEnabled: 1 + 1. Deleting the six rules one by one would give 7.
    EXPECT_EQ(sets, 2);
    EXPECT_TRUE(model.rules.get().empty());
}

} // namespace
} // namespace varnok::testing
