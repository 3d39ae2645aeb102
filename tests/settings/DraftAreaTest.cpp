/*
 * Checks that the draft areas are a four-case subset of Feature with the same raw names and
 * labels, and that their texts pass through the localization table. The first test pairs two lists
 * by index; the second installs a table for its own scope.
 */
#include "settings/DraftArea.h"

#include "base/L10n.h"

#include <gtest/gtest.h>

namespace varnok {
namespace {

TEST(DraftAreaTest, EachAreaIsTheFeatureOfItsNameAndReadsOnlyItsRawValue) {
    const auto areas = allCases<DraftArea>();
    ASSERT_EQ(areas.size(), 4u);
    const Feature features[] = {Feature::swap, Feature::launcher, Feature::remap, Feature::palette};
    for (std::size_t i = 0; i < areas.size(); ++i) {
        EXPECT_EQ(feature(areas[i]), features[i]);
        EXPECT_EQ(caseName(areas[i]), caseName(features[i]));
        EXPECT_EQ(caseNamed<DraftArea>(caseName(areas[i])), areas[i]);
        EXPECT_EQ(label(areas[i]), label(features[i]));
    }
    // Raw names are case-sensitive, and macro, though a Feature, is no draft area.
    EXPECT_EQ(caseNamed<DraftArea>("Swap"), std::nullopt);
    EXPECT_EQ(caseNamed<DraftArea>("macro"), std::nullopt);
}

TEST(DraftAreaTest, ItsTextsGoThroughTheStringsTable) {
    Localization en;
    en.table = {{"パレットを追加", "Add palette"}, {"自分で作る", "Make it yourself"}, {"パレット", "Palettes"}};
    const ScopedLocalization scoped(std::move(en));
    EXPECT_EQ(addTitle(DraftArea::palette), "Add palette");
    EXPECT_EQ(manualLabel(DraftArea::palette), "Make it yourself");
    EXPECT_EQ(label(DraftArea::palette), "Palettes");
    // Without a table entry the Japanese source text comes back.
    EXPECT_EQ(manualLabel(DraftArea::swap), "自分で選ぶ");
}

} // namespace
} // namespace varnok
