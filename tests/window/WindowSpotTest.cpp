/*
 * Checks the named window placements against a table that spells out each one's texts and its
 * matching window action. The table is compared with the enumeration in order and is used again
 * for the JSON round trip. Other tests cover translation of the labels, the failure of unknown
 * names while decoding, including inside a list, and the grouping of the placements into sections.
 */
#include "window/WindowSpot.h"

#include "base/Json.h"
#include "base/L10n.h"

#include <gtest/gtest.h>

#include <map>

namespace varnok {
namespace {

// What is expected of one placement: its JSON name, full label, shorter tile label, note, and the
// window action it corresponds to, or none.
struct SpotRow {
    WindowSpot spot;
    const char* name;
    const char* label;
    const char* tile;
    const char* note;
    std::optional<WindowAction> action;
};

using S = WindowSpot;
using A = WindowAction;
constexpr auto none = std::nullopt;

// The rows must stand in the order of the enumeration, since the test pairs them by index. Label
// and tile differ only for the four quarters, where the tile drops the fraction. The first three
// placements have no action, and full maps to the differently named maximize.
const SpotRow kSpots[] = {
    {S::browser, "browser", "右寄りに大きく", "右寄りに大きく", "幅・高さ 80%", none},
    {S::topLeft, "topLeft", "左上から", "左上から", "大きさはそのまま", none},
    {S::center, "center", "中央", "中央", "大きさはそのまま", none},
    {S::leftHalf, "leftHalf", "左半分", "左半分", "使える範囲で", A::leftHalf},
    {S::rightHalf, "rightHalf", "右半分", "右半分", "使える範囲で", A::rightHalf},
    {S::full, "full", "画面いっぱい", "画面いっぱい", "使える範囲で", A::maximize},
    {S::topHalf, "topHalf", "上半分", "上半分", "使える範囲で", A::topHalf},
    {S::bottomHalf, "bottomHalf", "下半分", "下半分", "使える範囲で", A::bottomHalf},
    {S::topLeftQuarter, "topLeftQuarter", "左上の4分の1", "左上", "使える範囲で", A::topLeftQuarter},
    {S::topRightQuarter, "topRightQuarter", "右上の4分の1", "右上", "使える範囲で", A::topRightQuarter},
    {S::bottomLeftQuarter, "bottomLeftQuarter", "左下の4分の1", "左下", "使える範囲で", A::bottomLeftQuarter},
    {S::bottomRightQuarter, "bottomRightQuarter", "右下の4分の1", "右下", "使える範囲で", A::bottomRightQuarter},
    {S::leftThird, "leftThird", "左の3分の1", "左の3分の1", "使える範囲で", A::leftThird},
    {S::centerThird, "centerThird", "中央の3分の1", "中央の3分の1", "使える範囲で", A::centerThird},
    {S::rightThird, "rightThird", "右の3分の1", "右の3分の1", "使える範囲で", A::rightThird},
    {S::leftTwoThirds, "leftTwoThirds", "左の3分の2", "左の3分の2", "使える範囲で", A::leftTwoThirds},
    {S::rightTwoThirds, "rightTwoThirds", "右の3分の2", "右の3分の2", "使える範囲で", A::rightTwoThirds},
    {S::nextScreen, "nextScreen", "次の画面へ", "次の画面へ", "大きさの割合を保つ", A::nextScreen},
    {S::restore, "restore", "元に戻す", "元に戻す", "置く前の形へ", A::restore},
};

TEST(WindowSpot, CasesInOrderWithTextsAndActions) {
    const auto all = allCases<WindowSpot>();
    // Fatal on purpose: the loop indexes the table by the enumeration's positions, so a longer
    // enumeration would read past the table's end.
    ASSERT_EQ(all.size(), std::size(kSpots));
    for (std::size_t i = 0; i < all.size(); ++i) {
        const SpotRow& row = kSpots[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(all[i], row.spot);
        EXPECT_EQ(caseName(row.spot), row.name);
        EXPECT_EQ(label(row.spot), row.label);
        EXPECT_EQ(tileLabel(row.spot), row.tile);
        EXPECT_EQ(note(row.spot), row.note);
        EXPECT_EQ(action(row.spot), row.action);
    }
}

// The original text is the key for translation. A quarter's label and tile are different texts and
// are looked up separately, while full uses one text for both.
TEST(WindowSpot, LabelsFollowTheActionsTranslation) {
    Localization en;
    en.table = {{"左下の4分の1", "Bottom Left Quarter"}, {"左下", "Bottom Left"}, {"画面いっぱい", "Full Screen"}};
    ScopedLocalization scope(en);
    EXPECT_EQ(label(S::bottomLeftQuarter), "Bottom Left Quarter");
    EXPECT_EQ(tileLabel(S::bottomLeftQuarter), "Bottom Left");
    EXPECT_EQ(tileLabel(S::full), "Full Screen");
}

// No value means that decoding has to throw.
struct DecodeCase {
    const char* json;
    std::optional<WindowSpot> spot;   // none: the document fails
};

TEST(WindowSpot, DecodesOnlyExactCaseNames) {
    // Names are matched exactly, case included. "maximize" fails although full carries that
    // action, because an action's name is not a placement's name.
    const DecodeCase cases[] = {
        {R"("browser")", S::browser},
        {R"("rightTwoThirds")", S::rightTwoThirds},
        {R"("Browser")", none},
        {R"("maximize")", none},
        {R"("")", none},
        {"1", none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        if (c.spot) {
            EXPECT_EQ(decodeJson<WindowSpot>(c.json), *c.spot);
        } else {
            EXPECT_THROW(decodeJson<WindowSpot>(c.json), JsonError);
        }
    }
}

TEST(WindowSpot, AnUnknownSpotFailsTheEnclosingDocument) {
    // The valid list comes first, so the failure below can be put down to its second element and
    // not to lists as such.
    EXPECT_EQ(decodeJson<std::vector<WindowSpot>>(R"(["full","restore"])"),
              (std::vector<WindowSpot>{S::full, S::restore}));
    try {
        decodeJson<std::vector<WindowSpot>>(R"(["full","Browser"])");
        FAIL() << "decoded an unknown spot";
    } catch (const JsonError& e) {
        // The path counts from zero, so [1] points at "Browser", the second element. One bad
        // element fails the whole list instead of being skipped.
        EXPECT_EQ(e.path(), "[1]");
    }
}

TEST(WindowSpot, JsonRoundTripsEverySpot) {
    for (const SpotRow& row : kSpots) {
        EXPECT_EQ(writeJson(row.spot), Json(row.name));
        // Reads back what was just written, so writer and reader have to agree on the same name.
        EXPECT_EQ(readJson<WindowSpot>(writeJson(row.spot)), row.spot);
    }
}

TEST(WindowSpot, SectionsHoldEverySpotOnce) {
    const std::vector<WindowSpotSection> expected = {
        {"よく使う置き方", {S::browser, S::topLeft, S::center, S::full}, 2},
        {"半分", {S::leftHalf, S::rightHalf, S::topHalf, S::bottomHalf}, 4},
        {"4分の1", {S::topLeftQuarter, S::topRightQuarter, S::bottomLeftQuarter, S::bottomRightQuarter}, 4},
        {"3分の1・3分の2", {S::leftThird, S::centerThird, S::rightThird, S::leftTwoThirds, S::rightTwoThirds}, 3},
        {"そのほか", {S::nextScreen, S::restore}, 2},
    };
    const auto sections = windowSpotSections();
    EXPECT_EQ(sections, expected);

    // Counts how often each placement occurs across the sections. Looking up a missing one yields
    // 0, so an omission fails just as a duplicate does; the sections hold 4 + 4 + 4 + 5 + 2 = 19,
    // the number of rows in the table above.
    std::map<WindowSpot, int> seen;
    for (const auto& section : sections)
        for (WindowSpot s : section.spots) ++seen[s];
    for (WindowSpot s : allCases<WindowSpot>()) EXPECT_EQ(seen[s], 1) << caseName(s);
}

} // namespace
} // namespace varnok
