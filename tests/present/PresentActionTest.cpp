/*
 * Holds the four presentation actions to their order, stored names and Japanese texts, then checks
 * that near misses of those names are refused.
 */
#include "present/PresentAction.h"

#include "base/Json.h"
#include "base/L10n.h"

#include <gtest/gtest.h>

namespace varnok {
namespace {

struct PresentRow {
    PresentAction action;
    const char* name;
    const char* label;
    const char* sentence;
};

// The rows must stay in the order of the enum's cases, since the test pairs them by index.
const PresentRow kPresent[] = {
    {PresentAction::draw, "draw", "画面に描く", "画面に描く（始める・終える）"},
    {PresentAction::whiteboard, "whiteboard", "ホワイトボード", "ホワイトボードを出す・閉じる"},
    {PresentAction::cursor, "cursor", "カーソルの強調", "カーソルの強調を出す・消す"},
    {PresentAction::timer, "timer", "休憩タイマー", "休憩タイマーを始める・止める"},
};

TEST(PresentAction, CasesInOrderWithTheirTexts) {
    const auto all = allCases<PresentAction>();
    // This has to stop the test on a mismatch, because the loop uses the case index to read the
    // table.
    ASSERT_EQ(all.size(), std::size(kPresent));
    for (std::size_t i = 0; i < all.size(); ++i) {
        const PresentRow& row = kPresent[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(all[i], row.action);
        EXPECT_EQ(writeJson(row.action), Json(row.name));
        EXPECT_EQ(decodeJson<PresentAction>("\"" + std::string(row.name) + "\""), row.action);
        EXPECT_EQ(label(row.action), row.label);
        EXPECT_EQ(sentence(row.action), row.sentence);
    }
}

TEST(PresentAction, OnlyTheFourNamesRead) {
    // Another tool's name, a wrong capital, an empty name and a trailing space: matching is exact,
    // with no trimming or case folding.
    for (const char* name : {"pen", "Draw", "", "timer "}) {
        EXPECT_EQ(caseNamed<PresentAction>(name), std::nullopt) << name;
        EXPECT_THROW(decodeJson<PresentAction>("\"" + std::string(name) + "\""), JsonError) << name;
    }
}

} // namespace
} // namespace varnok
