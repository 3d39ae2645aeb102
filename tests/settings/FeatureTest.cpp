/*
 * Holds the settings features to one expected table of order, ids, labels, icons, sections and
 * pane widths, read through free functions on the enum. Further tests cover exact id matching, the
 * widest pane, localized labels and the ViewMode enum. The rows must stay in the order of
 * allCases, because the first test pairs the two by index.
 */
#include "settings/Feature.h"

#include "base/Json.h"
#include "base/L10n.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace varnok {
namespace {

// Stands in for the rules' section type, which lives a layer above.
enum class Section { swap, shortcut };

struct FeatureRow {
    Feature feature;
    const char* id;
    const char* label;
    const char* icon;
    std::optional<Section> section;
    double minPaneWidth;
};

const FeatureRow kFeatures[] = {
    {Feature::swap, "swap", "キーの入れ替え", "swap_horiz", Section::swap, 670},
    {Feature::launcher, "launcher", "ランチャー", "keyboard_command_key", std::nullopt, 410},
    {Feature::remap, "remap", "キーの割り当て", "keyboard", Section::shortcut, 730},
    {Feature::palette, "palette", "パレット", "list", std::nullopt, 830},
    {Feature::macro, "macro", "マクロ", "account_tree", std::nullopt, 870},
    {Feature::window, "window", "ウインドウ", "open_with", std::nullopt, 730},
    {Feature::present, "present", "プレゼン", "co_present", std::nullopt, 740},
    {Feature::clipboard, "clipboard", "クリップボード", "content_paste", std::nullopt, 640},
};

TEST(Feature, CasesInOrderWithTheirMembers) {
    const auto all = allCases<Feature>();
    // Stops the test on a size mismatch, since the loop indexes kFeatures by the size of the other
    // list and could otherwise run past its end.
    ASSERT_EQ(all.size(), std::size(kFeatures));
    for (std::size_t i = 0; i < all.size(); ++i) {
        const FeatureRow& row = kFeatures[i];
        SCOPED_TRACE(row.id);
        EXPECT_EQ(all[i], row.feature);
        EXPECT_EQ(order(row.feature), static_cast<int>(i));
        EXPECT_EQ(caseName(row.feature), row.id);
        EXPECT_EQ(caseNamed<Feature>(row.id), row.feature);
        EXPECT_EQ(label(row.feature), row.label);
        EXPECT_EQ(icon(row.feature), row.icon);
        // The section type is a template argument, so the local enum works here; it has to offer
        // the cases swap and shortcut. Features without a section give nullopt.
        EXPECT_EQ(remapSection<Section>(row.feature), row.section);
        EXPECT_EQ(minPaneWidth(row.feature), row.minPaneWidth);
        EXPECT_FALSE(purpose(row.feature).empty());
        EXPECT_FALSE(onboardingNote(row.feature).empty());
    }
}

TEST(Feature, SomeDescriptionsVerbatim) {
    EXPECT_EQ(purpose(Feature::launcher), "キーでアプリを開く");
    EXPECT_EQ(purpose(Feature::swap), "キーを別のキー・修飾キーに変える（ハイパーキー・英数／かなの入れ替えなど）");
    EXPECT_EQ(onboardingNote(Feature::launcher), "ハイパーキー＋文字などで、アプリを開く");
    EXPECT_EQ(onboardingNote(Feature::clipboard), "コピーしたものの履歴から貼る");
}

TEST(Feature, IdsMatchExactly) {
    for (const char* id : {"Swap", " swap", "swap ", "", "clipboards", "REMAP"}) {
        // The same unknown id is reported in two ways: the lookup returns nullopt, while JSON
        // decoding throws. Neither trims spaces nor folds case, and "clipboards" shows that a
        // longer word is no match either.
        EXPECT_EQ(caseNamed<Feature>(id), std::nullopt) << '"' << id << '"';
        EXPECT_THROW(decodeJson<Feature>("\"" + std::string(id) + "\""), JsonError) << id;
    }
}

TEST(Feature, TheWidestPaneIsTheMacroPane) {
    // The maximum over the table's widths: macro's 870, ahead of palette's 830.
    EXPECT_EQ(largestMinPaneWidth(), 870);
    std::vector<Feature> at730;
    for (Feature f : allCases<Feature>())
        if (minPaneWidth(f) == 730) at730.push_back(f);
    EXPECT_EQ(at730, (std::vector<Feature>{Feature::remap, Feature::window}));
}

TEST(Feature, LabelsGoThroughTheStringsTable) {
    Localization en;
    en.table = {{"マクロ", "Macros"}, {"一覧", "List"}};
    ScopedLocalization scope(en);
    EXPECT_EQ(label(Feature::macro), "Macros");
    EXPECT_EQ(label(ViewMode::list), "List");
}

TEST(ViewMode, CasesAndLabels) {
    EXPECT_EQ(allCases<ViewMode>(), (std::array{ViewMode::list, ViewMode::keyboard}));
    EXPECT_EQ(label(ViewMode::list), "一覧");
    EXPECT_EQ(label(ViewMode::keyboard), "キーボード");
    EXPECT_EQ(decodeJson<ViewMode>(R"("keyboard")"), ViewMode::keyboard);
    EXPECT_EQ(writeJson(ViewMode::list), Json("list"));
    // ViewMode names are matched as strictly as feature ids: a capital letter or an empty name
    // finds nothing.
    for (const char* name : {"List", "grid", ""}) EXPECT_EQ(caseNamed<ViewMode>(name), std::nullopt) << name;
}

} // namespace
} // namespace varnok
