/*
 * Fixes what hangs on each WindowAction: its place in the order, its name, its three texts, its
 * JSON form and its section. One table holds the expected values, and two tests walk it; the
 * others cover refused names, the grouping and translation. The case name is also the JSON form,
 * so renaming a case changes what is written and what can be read back.
 */
#include "window/WindowAction.h"

#include "base/Json.h"
#include "base/L10n.h"

#include <gtest/gtest.h>

namespace varnok {
namespace {

struct ActionRow {
    WindowAction action;
    const char* name;
    const char* label;
    // The same as the label except for the quarters, where it is shorter: 左上 instead of 左上の4分の1.
    const char* tile;
    // Written out in full because maximize, nextScreen and restore do not follow the pattern of
    // the label placed in a fixed sentence.
    const char* sentence;
};

// Rows stand in the order of the enum, since the first test compares by index. A new action needs
// its row at the same position.
const ActionRow kActions[] = {
    {WindowAction::leftHalf, "leftHalf", "左半分", "左半分", "前のウインドウを左半分に置く"},
    {WindowAction::rightHalf, "rightHalf", "右半分", "右半分", "前のウインドウを右半分に置く"},
    {WindowAction::topHalf, "topHalf", "上半分", "上半分", "前のウインドウを上半分に置く"},
    {WindowAction::bottomHalf, "bottomHalf", "下半分", "下半分", "前のウインドウを下半分に置く"},
    {WindowAction::topLeftQuarter, "topLeftQuarter", "左上の4分の1", "左上", "前のウインドウを左上の4分の1に置く"},
    {WindowAction::topRightQuarter, "topRightQuarter", "右上の4分の1", "右上", "前のウインドウを右上の4分の1に置く"},
    {WindowAction::bottomLeftQuarter, "bottomLeftQuarter", "左下の4分の1", "左下", "前のウインドウを左下の4分の1に置く"},
    {WindowAction::bottomRightQuarter, "bottomRightQuarter", "右下の4分の1", "右下", "前のウインドウを右下の4分の1に置く"},
    {WindowAction::leftThird, "leftThird", "左の3分の1", "左の3分の1", "前のウインドウを左の3分の1に置く"},
    {WindowAction::centerThird, "centerThird", "中央の3分の1", "中央の3分の1", "前のウインドウを中央の3分の1に置く"},
    {WindowAction::rightThird, "rightThird", "右の3分の1", "右の3分の1", "前のウインドウを右の3分の1に置く"},
    {WindowAction::leftTwoThirds, "leftTwoThirds", "左の3分の2", "左の3分の2", "前のウインドウを左の3分の2に置く"},
    {WindowAction::rightTwoThirds, "rightTwoThirds", "右の3分の2", "右の3分の2", "前のウインドウを右の3分の2に置く"},
    {WindowAction::center, "center", "中央", "中央", "前のウインドウを中央に置く"},
    {WindowAction::maximize, "maximize", "いっぱい", "いっぱい", "前のウインドウを画面いっぱいにする"},
    {WindowAction::nextScreen, "nextScreen", "次の画面へ", "次の画面へ", "前のウインドウを次の画面へ移す"},
    {WindowAction::restore, "restore", "元に戻す", "元に戻す", "前のウインドウを、並べる前の位置と大きさに戻す"},
};

TEST(WindowAction, CasesInOrderWithTheirTexts) {
    const auto all = allCases<WindowAction>();
    // A fatal check, because the loop below indexes the table by the enum's count and would
    // otherwise run past its end.
    ASSERT_EQ(all.size(), std::size(kActions));
    for (std::size_t i = 0; i < all.size(); ++i) {
        const ActionRow& row = kActions[i];
        // Adds the action's name to each failure in the loop, which would otherwise show just the
        // differing texts.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(all[i], row.action);
        EXPECT_EQ(caseName(row.action), row.name);
        EXPECT_EQ(caseNamed<WindowAction>(row.name), row.action);
        EXPECT_EQ(label(row.action), row.label);
        EXPECT_EQ(tileLabel(row.action), row.tile);
        EXPECT_EQ(sentence(row.action), row.sentence);
    }
}

// Names must match exactly: another case, a leading space or a mere part of a name is refused. The
// lookup reports this with nullopt, while JSON decoding throws.
TEST(WindowAction, UnknownNamesGiveNoAction) {
    for (const char* name : {"top", "LeftHalf", "", "maximise", " restore"}) {
        EXPECT_EQ(caseNamed<WindowAction>(name), std::nullopt) << name;
        // The added quotes make valid JSON even of the empty name, so it is the lookup that fails
        // and not the parsing.
        EXPECT_THROW(decodeJson<WindowAction>("\"" + std::string(name) + "\""), JsonError) << name;
    }
}

// Writing and reading are checked against the table separately, so a matching mistake in both
// would still show.
TEST(WindowAction, JsonIsTheCaseName) {
    for (const ActionRow& row : kActions) {
        const Json json = writeJson(row.action);
        EXPECT_EQ(json, Json(row.name));
        EXPECT_EQ(readJson<WindowAction>(json), row.action);
    }
    // Well-formed JSON of the wrong kind: a number is not taken as an index into the cases.
    EXPECT_THROW(decodeJson<WindowAction>("3"), JsonError);
}

// The comparison is by whole value, so the order of sections and of actions within them counts
// too. The groups hold 4, 4, 5 and 4 actions, which makes the 17 rows of the table.
TEST(WindowAction, SectionsCoverEveryActionOnce) {
    using A = WindowAction;
    const std::vector<WindowActionSection> expected = {
        {"半分", {A::leftHalf, A::rightHalf, A::topHalf, A::bottomHalf}, 4},
        {"4分の1", {A::topLeftQuarter, A::topRightQuarter, A::bottomLeftQuarter, A::bottomRightQuarter}, 4},
        {"3分の1・3分の2", {A::leftThird, A::centerThird, A::rightThird, A::leftTwoThirds, A::rightTwoThirds}, 3},
        {"そのほか", {A::center, A::maximize, A::nextScreen, A::restore}, 4},
    };
    EXPECT_EQ(windowActionSections(), expected);
}

TEST(WindowAction, TextsGoThroughTheStringsTable) {
    Localization en;
    // The keys are the Japanese texts themselves. A sentence is looked up in two parts: the
    // pattern with %@ and the label that fills it, here Center Third. A translation therefore has
    // to supply both.
    en.table = {{"中央の3分の1", "Center Third"}, {"前のウインドウを%@に置く", "Put the front window at %@"},
                {"半分", "Halves"}};
    // The scope opens after the test has begun, so the texts have to be looked up when they are
    // asked for and not kept from an earlier call.
    ScopedLocalization scope(en);
    EXPECT_EQ(sentence(WindowAction::centerThird), "Put the front window at Center Third");
    EXPECT_EQ(windowActionSections().front().title, "Halves");
}

} // namespace
} // namespace varnok
