/*
 * Checks the settings value AfterStep: how it is read from and written to JSON, how it sums itself
 * up for display, and how date placeholders in its text are filled in. Most tests are tables of
 * cases walked by one loop, with the input as the failure message where it helps. Time and zone
 * are handed to the expansion, so its results do not depend on the clock or zone of the process.
 */
#include "settings/AfterStep.h"

#include "base/Json.h"
#include "base/L10n.h"

#include <gtest/gtest.h>

namespace varnok {
namespace {

constexpr TimePoint kWednesday = 1797390245.0;    // 2026-12-16 03:04:05 UTC, 12:04:05 in Tokyo
// Tokyo is nine hours ahead, which carries this moment past midnight, so day, month and year all
// differ from UTC.
constexpr TimePoint kNewYearTokyo = 1798734600.0; // 2026-12-31 16:30 UTC, 2027-01-01 01:30 in Tokyo
constexpr const char* kZone = "Asia/Tokyo";

TEST(AfterStepTest, ReadsWithDefaults) {
    struct Case { const char* json; AfterStep::Kind kind; std::optional<KeyCombo> key; const char* text; double seconds; };
    // A member that is missing and one that is null read alike, unknown members are ignored, and
    // text is kept even when the kind does not use it.
    const Case cases[] = {
        {R"({})", AfterStep::Kind::wait, std::nullopt, "", 0.3},
        {R"({"text": "hello"})", AfterStep::Kind::wait, std::nullopt, "hello", 0.3},
        {R"({"id": null, "kind": null, "key": null, "text": null, "seconds": null})", AfterStep::Kind::wait,
         std::nullopt, "", 0.3},
        {R"({"kind": "key", "key": {"keyCode": 36, "modifiers": 256}, "extra": [1]})", AfterStep::Kind::key,
         KeyCombo{36, 256}, "", 0.3},
        {R"({"kind": "text", "text": "a\nb", "seconds": 2})", AfterStep::Kind::text, std::nullopt, "a\nb", 2.0},
        {R"({"kind": "wait", "seconds": 1.25})", AfterStep::Kind::wait, std::nullopt, "", 1.25},
    };
    for (const auto& c : cases) {
        auto step = decodeJson<AfterStep>(c.json);
        EXPECT_EQ(step.kind, c.kind) << c.json;
        EXPECT_EQ(step.key, c.key) << c.json;
        EXPECT_EQ(step.text, c.text) << c.json;
        EXPECT_DOUBLE_EQ(step.seconds, c.seconds) << c.json;
        EXPECT_FALSE(step.id.isNil());
    }
    // Without an id each read makes a fresh one, so two reads of the same text are not equal.
    auto a = decodeJson<AfterStep>("{}");
    auto b = decodeJson<AfterStep>("{}");
    EXPECT_NE(a.id, b.id);
    auto withId = decodeJson<AfterStep>(R"({"id": "e621e1f8-c36c-495a-93fc-0c247a3e6e5f"})");
    // An id is accepted in lower case and given back in upper case.
    EXPECT_EQ(withId.id.string(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
}

// Nothing is converted or guessed: kinds are case-sensitive, a number in quotes is not a number,
// and a key needs its modifiers as well as its code.
TEST(AfterStepTest, RejectsBadValues) {
    const char* bad[] = {
        R"({"kind": "press"})",
        R"({"kind": "Key"})",
        R"({"kind": 1})",
        R"({"id": "not-a-uuid"})",
        R"({"id": 7})",
        R"({"key": {"keyCode": 1}})",
        R"({"key": "cmd-a"})",
        R"({"text": 5})",
        R"({"seconds": "1"})",
        R"("wait")",
    };
    for (const char* text : bad) EXPECT_THROW(decodeJson<AfterStep>(text), JsonError) << text;
}

TEST(AfterStepTest, WritesEveryFieldButAMissingKey) {
    auto step = AfterStep::make(AfterStep::Kind::text, std::nullopt, "hi");
    Json json = writeJson(step);
    // A missing key is left out, not written as null.
    EXPECT_FALSE(json.contains("key"));
    EXPECT_EQ(json["kind"], "text");
    EXPECT_EQ(json["text"], "hi");
    EXPECT_EQ(json["seconds"], 0.3);
    EXPECT_EQ(json["id"], step.id.string());
    EXPECT_EQ(readJson<AfterStep>(json), step);

    // Key code 0 is a real key and must not be taken for a missing one.
    auto key = AfterStep::make(AfterStep::Kind::key, KeyCombo{0, KeyCombo::command});
    EXPECT_EQ(writeJson(key)["key"], Json::parse(R"({"keyCode": 0, "modifiers": 256})"));
    EXPECT_EQ(decodeJson<AfterStep>(prettyJson(writeJson(key))), key);
}

TEST(AfterStepTest, Summaries) {
    struct Case { AfterStep step; const char* summary; };
    // Seconds are shown with one decimal. 1.25 is exact in binary and lies halfway, so it goes to
    // the even digit, 1.2, while 0.06 goes up to 0.1. A wait leaves its text out of the summary.
    const Case cases[] = {
        {AfterStep::make(AfterStep::Kind::key, KeyCombo{36, KeyCombo::command}), "⌘ return"},
        {AfterStep::make(AfterStep::Kind::key), "キーが決まっていません"},
        {AfterStep::make(AfterStep::Kind::text, std::nullopt, "一行目\n二行目"), "「一行目（改行）二行目」"},
        {AfterStep::make(AfterStep::Kind::text), "「」"},
        {AfterStep::make(AfterStep::Kind::wait, std::nullopt, "", 1.25), "1.2 秒"},
        {AfterStep::make(AfterStep::Kind::wait, std::nullopt, "", 0.3), "0.3 秒"},
        {AfterStep::make(AfterStep::Kind::wait, std::nullopt, "", 2), "2.0 秒"},
        {AfterStep::make(AfterStep::Kind::wait, std::nullopt, "ignored", 0.06), "0.1 秒"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.step.summary(), c.summary);
}

TEST(AfterStepTest, SummaryFollowsTheTable) {
    Localization l;
    l.shipped = {"ja", "en"};
    l.preferred = {"en"};
    // The Japanese text, format included, is the lookup key. The brackets 「」 have no entry and so
    // stay as they are in English.
    l.table = {{"%.1f 秒", "%.1f s"}, {"（改行）", "⏎"}};
    ScopedLocalization scope(std::move(l));
    EXPECT_EQ(AfterStep::make(AfterStep::Kind::wait, std::nullopt, "", 0.5).summary(), "0.5 s");
    EXPECT_EQ(AfterStep::make(AfterStep::Kind::text, std::nullopt, "a\nb").summary(), "「a⏎b」");
}

TEST(AfterStepTest, ExpandsDatePlaceholders) {
    struct Case { const char* text; const char* expanded; };
    // The plain form gives English names and the "ja" form Japanese ones. An empty pattern gives
    // nothing, while anything that is not exactly one of the two forms stays as written. Inside
    // quotes, a doubled quote stands for a single one.
    const Case cases[] = {
        {"{日時:yyyy}年 {日時ja:EEEE}", "2026年 水曜日"},
        {"{日時:yyyy-MM-dd HH:mm:ss}", "2026-12-16 12:04:05"},
        {"{日時:EEEE, MMM d}", "Wednesday, Dec 16"},
        {"{日時ja:M月d日(E)}", "12月16日(水)"},
        {"[{日時:}]", "[]"},
        {"{日時:yyyy", "{日時:yyyy"},                 // no closing brace: not a placeholder
        {"{日付:yyyy}", "{日付:yyyy}"},
        {"{日時yyyy}", "{日時yyyy}"},
        {"{日時jp:yyyy}", "{日時jp:yyyy}"},
        {"{日時:yyyy}{日時:MM}{日時:dd}", "20261216"},
        {"{日時:{日時:yyyy}", "{日時:2026"},            // the pattern runs to the first closing brace
        {"{日時:'o''clock' H}", "o'clock 12"},
        {"plain text", "plain text"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(AfterStep::expand(c.text, kWednesday, kZone), c.expanded) << c.text;

    auto step = AfterStep::make(AfterStep::Kind::text, std::nullopt, "{日時:yyyy-MM-dd}");
    EXPECT_EQ(step.expandedText(kNewYearTokyo, kZone), "2027-01-01");
    EXPECT_EQ(step.expandedText(kNewYearTokyo, "UTC"), "2026-12-31");
}

TEST(AfterStepTest, KindLabelsAndNames) {
    EXPECT_EQ(label(AfterStep::Kind::key), "キー");
    EXPECT_EQ(label(AfterStep::Kind::text), "文字");
    EXPECT_EQ(label(AfterStep::Kind::wait), "待つ");
    // The order of the cases counts here: key first, wait last. caseName gives the word used in
    // the JSON, label the one shown to the user.
    auto kinds = allCases<AfterStep::Kind>();
    ASSERT_EQ(kinds.size(), 3u);
    EXPECT_EQ(caseName(kinds[0]), "key");
    EXPECT_EQ(caseName(kinds[2]), "wait");
}

} // namespace
} // namespace varnok
