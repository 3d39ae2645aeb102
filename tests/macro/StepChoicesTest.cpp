// How the step editors read a step: modes shown, size defaults, days, times, labels, names offered
// and duplicates.

#include "base/L10n.h"
#include "macro/StepChoices.h"

#include <gtest/gtest.h>

#include <clocale>

namespace varnok::testing {
namespace {

using K = MacroStep::Kind;
using namespace StepChoices;

// Starts from what make gives for the kind, so that the mode is the one thing a case changes.
MacroStep moded(K kind, std::string mode) {
    MacroStep s = MacroStep::make(kind);
    s.mode = std::move(mode);
    return s;
}

// A stored mode is matched exactly, case included; what does not match shows the kind's default,
// so "GET" on a clipboard step shows "set". Text steps differ: "odd" and "anything" are shown as
// stored, and an empty editText mode becomes "trim". The same text can also depend on the kind:
// "weekday" is kept for ifThen but falls to "front" for waitFor.
TEST(StepChoicesTable, ShownModesNeverWriteBack) {
    const struct {
        K kind;
        const char* stored;
        const char* shown;
    } cases[] = {
        {K::editText, "", "trim"},          {K::editText, "replace", "replace"}, {K::editText, "odd", "odd"},
        {K::clipboard, "", "set"},          {K::clipboard, "get", "get"},        {K::clipboard, "GET", "set"},
        {K::repeatSteps, "", "times"},      {K::repeatSteps, "lines", "lines"},  {K::repeatSteps, "Lines", "times"},
        {K::chromeTab, "", "focus"},        {K::chromeTab, "title", "title"},    {K::chromeTab, "tab", "focus"},
        {K::windowOp, "", "nextScreen"},    {K::windowOp, "size", "size"},       {K::windowOp, "Size", "nextScreen"},
        {K::click, "", "window"},           {K::click, "image", "image"},        {K::click, "screen", "screen"},
        {K::click, "mouse", "window"},      {K::fileOp, "", "mkdir"},            {K::fileOp, "copy", "copy"},
        {K::fileOp, "zip", "mkdir"},        {K::ifThen, "", "front"},            {K::ifThen, "time", "time"},
        {K::ifThen, "weekday", "weekday"},  {K::ifThen, "nope", "front"},        {K::waitFor, "time", "front"},
        {K::waitFor, "weekday", "front"},   {K::waitFor, "var", "var"},          {K::text, "anything", "anything"},
    };
    for (const auto& c : cases) {
        const MacroStep s = moded(c.kind, c.stored);
        EXPECT_EQ(shownMode(s), c.shown) << caseName(c.kind) << " " << c.stored;
        // The fallback is for display alone: "zip" still stands in the step while "mkdir" is
        // shown.
        EXPECT_EQ(s.mode, c.stored);
    }
    // The list passed in decides: "time" is found among the conditions offered for ifThen, but
    // falls back to front with those for waitFor.
    EXPECT_EQ(conditionKind("time", offeredConditions(K::waitFor)), MacroCond::Kind::front);
    EXPECT_EQ(conditionKind("time", offeredConditions(K::ifThen)), MacroCond::Kind::time);
    EXPECT_EQ(offeredConditions(K::ifThen).size(), 7u);
    EXPECT_EQ(offeredConditions(K::waitFor).size(), 5u);
}

// The bounds are 200 wide and 150 high, and a size exactly on them is kept. Each side is judged by
// itself: 640 by 0 gets no width default, only the height 800.
TEST(StepChoicesTable, SizeDefaultsOnlyBelowTheBounds) {
    EXPECT_EQ(sizeDefaults(0, 0), (SizeDefaults{1200, 800}));
    EXPECT_EQ(sizeDefaults(199, 149), (SizeDefaults{1200, 800}));
    EXPECT_EQ(sizeDefaults(200, 150), (SizeDefaults{}));
    EXPECT_EQ(sizeDefaults(640, 480), (SizeDefaults{}));
    EXPECT_EQ(sizeDefaults(640, 0), (SizeDefaults{std::nullopt, 800}));
}

// Ticking appends without sorting, and ticking a day already there adds no second entry. Unticking
// takes out every occurrence, so {3, 1, 3} without 3 leaves {1}.
TEST(StepChoicesTable, DaysKeepTheOrderTheyWereTicked) {
    std::vector<int> days = toggledDay({}, 6, true);   // 金
    days = toggledDay(days, 2, true);                   // 月
    EXPECT_EQ(days, (std::vector<int>{6, 2}));
    EXPECT_EQ(toggledDay(days, 2, true), (std::vector<int>{6, 2}));
    days = toggledDay(days, 6, false);
    EXPECT_EQ(days, (std::vector<int>{2}));
    EXPECT_EQ(toggledDay({3, 1, 3}, 3, false), (std::vector<int>{1}));
}

// Times are minutes since midnight. Reading accepts single digits, so "7:5" is 7 * 60 + 5 = 425,
// while an hour out of range or an empty text gives 540, which is 09:00. Writing pads both parts.
TEST(StepChoicesTable, TimesReadWithTheFallbackAndWriteTwoDigits) {
    EXPECT_EQ(shownMinutes("22:00"), 22 * 60);
    EXPECT_EQ(shownMinutes("7:5"), 7 * 60 + 5);
    EXPECT_EQ(shownMinutes("25:00"), 540);
    EXPECT_EQ(shownMinutes(""), 540);
    EXPECT_EQ(timeText(7, 5), "07:05");
    EXPECT_EQ(timeText(23, 59), "23:59");
}

// A German number format would turn 2.5 into "2,5"; the label must keep the point under both the
// program's own locale setting and the C library's.
TEST(StepChoicesTable, WaitLabelsIgnoreTheProcessLocale) {
    Localization l;
    l.locale = "de_DE";
    ScopedLocalization german(l);
    // With a null pointer setlocale only asks for the current name. The next call may overwrite
    // the string it returns, hence the copy taken before the switch.
    const char* before = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = before ? before : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    const struct {
        double seconds;
        const char* label;
    } cases[] = {{0.1, "0.1 秒"}, {0.5, "0.5 秒"}, {1, "1 秒"}, {2.5, "2.5 秒"}, {60, "60 秒"}};
    for (const auto& c : cases) EXPECT_EQ(waitLabel(c.seconds), c.label) << c.seconds;
    EXPECT_EQ(secondsLabel(10), "10 秒");
    // The C locale belongs to the whole process, so it is put back for the tests that follow. The
    // checks above are EXPECT, not ASSERT, so a failed label still reaches this line.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(StepChoicesTable, NamesAndMacsOffered) {
    MacroStep inner = MacroStep::make(K::setVar);
    inner.varName = "y";
    MacroStep repeat = MacroStep::make(K::repeatSteps);
    repeat.varName = "x";
    repeat.then = {inner};
    MacroStep again = MacroStep::make(K::shell);
    again.varName = "x";
    MacroStep last = MacroStep::make(K::ask);
    last.varName = "z";
    const std::vector<MacroStep> root{repeat, again, last};
    // Names come in reading order, nested steps right after their parent: x from the repeat, y
    // from inside it, then z. The second x adds nothing, and the name given as second argument is
    // left out.
    EXPECT_EQ(variableNames(root, ""), (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_EQ(variableNames(root, "y"), (std::vector<std::string>{"x", "z"}));
    EXPECT_TRUE(variableNames({inner}, "y").empty());

    // The first list keeps its order and leads; the second adds only what is not there yet, here
    // "Air".
    EXPECT_EQ(offeredMacs({"Studio", "TEST-MAC"}, {"TEST-MAC", "Air", "Studio"}),
              (std::vector<std::string>{"Studio", "TEST-MAC", "Air"}));
    EXPECT_EQ(toggledMac({"A", "B", "A"}, "A", false), (std::vector<std::string>{"B"}));
    EXPECT_EQ(toggledMac({"B"}, "A", true), (std::vector<std::string>{"B", "A"}));
}

// The prompt row, which has no id, comes first and counts: three macros less the shown one give
// three rows, and with none left out four.
TEST(StepChoicesTable, CallMacroRowsLeaveOutTheShownMacro) {
    const Macro a = Macro::make("A"), b = Macro::make("B"), c = Macro::make("C");
    const auto rows = callMacroRows({a, b, c}, b.id);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].first, std::nullopt);
    EXPECT_EQ(rows[0].second, "選択してください");
    EXPECT_EQ(rows[1].second, "A");
    EXPECT_EQ(rows[2].first, c.id);
    EXPECT_EQ(callMacroRows({a, b, c}, std::nullopt).size(), 4u);

    // A selection that is missing or no longer in the list falls back to the first macro; an empty
    // list has nothing to fall back to.
    EXPECT_EQ(shownMacro({a, b}, b.id), b.id);
    EXPECT_EQ(shownMacro({a, b}, std::nullopt), a.id);
    EXPECT_EQ(shownMacro({a, b}, Uuid::random()), a.id);
    EXPECT_EQ(shownMacro({}, std::nullopt), std::nullopt);
}

// A slot names a parent step and one of its branches, with 0 for then; an empty slot is the
// top-level list. The change is made in place, so each part begins again from base.
TEST(StepChoicesTable, DuplicatesStandRightAfterTheirStep) {
    MacroStep inner = MacroStep::make(K::text);
    MacroStep deeper = MacroStep::make(K::wait);
    MacroStep repeat = MacroStep::make(K::repeatSteps);
    repeat.then = {deeper};
    MacroStep cond = MacroStep::make(K::ifThen);
    cond.then = {inner, repeat};
    cond.otherwise = {MacroStep::make(K::notify)};
    const MacroStep first = MacroStep::make(K::wait);
    const std::vector<MacroStep> base{first, cond};

    // The last step of a branch: the copy ends the branch.
    std::vector<MacroStep> root = base;
    ASSERT_TRUE(duplicated(root, {cond.id, 0}, repeat.id));
    // The branch held inner and repeat, so the copy lands at index 2. The size is asserted first
    // because the lines below index into it.
    ASSERT_EQ(root[1].then.size(), 3u);
    EXPECT_EQ(root[1].then[2].kind, K::repeatSteps);
    EXPECT_NE(root[1].then[2].id, repeat.id);
    EXPECT_NE(root[1].then[2].then[0].id, deeper.id);

    // The first of a list: the copy stands second.
    root = base;
    ASSERT_TRUE(duplicated(root, {}, first.id));
    ASSERT_EQ(root.size(), 3u);
    EXPECT_EQ(root[0].id, first.id);
    EXPECT_EQ(root[1].kind, K::wait);
    EXPECT_EQ(root[2].id, cond.id);

    // A container: every nested id is new, the rest copied.
    root = base;
    ASSERT_TRUE(duplicated(root, {}, cond.id));
    // A reference into root, read only until root is set anew below.
    const MacroStep& copy = root[2];
    EXPECT_NE(copy.id, cond.id);
    // Each id of the copy is looked up among all the original's ids, so one carried over at any
    // depth would show.
    std::vector<Uuid> seen;
    for (const MacroStep* s : cond.all()) seen.push_back(s->id);
    for (const MacroStep* s : copy.all()) {
        EXPECT_EQ(std::find(seen.begin(), seen.end(), s->id), seen.end());
    }
    EXPECT_EQ(copy.then.size(), 2u);
    EXPECT_EQ(copy.otherwise.size(), 1u);

    // A gone slot or step changes nothing.
    root = base;
    // Here the step exists but the slot's parent does not; in the next call the slot is good and
    // the step unknown. Both return false, and root is compared whole afterwards.
    EXPECT_FALSE(duplicated(root, {Uuid::random(), 0}, inner.id));
    EXPECT_FALSE(duplicated(root, {}, Uuid::random()));
    EXPECT_EQ(root, base);
}

} // namespace
} // namespace varnok::testing
