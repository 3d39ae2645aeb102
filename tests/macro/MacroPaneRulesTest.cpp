// The macro page's pure rules: widths, the divider, the detail choice, the stopped line, the Claude
// Code status tables and the request's send tests.

#include "macro/MacroPaneRules.h"

#include <gtest/gtest.h>

namespace varnok::testing {
namespace {

namespace R = MacroPaneRules;
using Kind = R::Detail::Kind;

// The rows follow one rule: the list gets the stored width but leaves 640 for the rest of the
// pane, and never drops below 220. A pane of 900 leaves 260 for a stored 300, while 800 would
// leave 160 and so gives 220.
TEST(MacroPaneRulesTable, ListWidthFitsThePaneAndKeepsTheStoredValue) {
    const struct {
        double stored, pane, shown;
    } cases[] = {
        {300, 1200, 300}, {300, 1000, 300}, {300, 900, 260}, {300, 870, 230}, {300, 860, 220},
        {300, 800, 220},  {480, 1000, 360}, {220, 2000, 220}, {480, 2000, 480},
    };
    for (const auto& c : cases) {
        // A copy that can be changed, so the second check would catch a function that writes the
        // fitted width back. The stored value must survive a narrow pane.
        double stored = c.stored;
        EXPECT_EQ(R::listWidth(stored, c.pane), c.shown) << c.stored << " in " << c.pane;
        EXPECT_EQ(stored, c.stored);
    }
}

TEST(MacroPaneRulesTable, TheDividerCountsFromTheDragsStart) {
    EXPECT_EQ(R::clamp(100, 220, 480), 220);
    EXPECT_EQ(R::clamp(900, 220, 480), 480);
    // Between the bounds a width passes unchanged, fractions included.
    EXPECT_EQ(R::clamp(333.5, 220, 480), 333.5);
    // A drag far past a bound and back gives the start again, exactly.
    EXPECT_EQ(R::dragWidth(300, -500), 220);
    // The whole distance is added to the starting width and only then limited. Adding each move to
    // the limited width would give 220 + 500, which stops at 480 instead of returning to 300.
    EXPECT_EQ(R::dragWidth(300, -500 + 500), 300);
    EXPECT_EQ(R::dragWidth(300, 500), 480);
    EXPECT_EQ(R::dragWidth(300, 17.25), 317.25);
    // A step is 20 and stops at the bounds: 470 goes up to 480, not 490, and 230 goes down to 220,
    // not 210.
    const struct {
        double from, up, down;
    } steps[] = {{230, 250, 220}, {470, 480, 450}, {300, 320, 280}, {480, 480, 460}, {220, 240, 220}};
    for (const auto& s : steps) {
        EXPECT_EQ(R::stepUp(s.from), s.up) << s.from;
        EXPECT_EQ(R::stepDown(s.from), s.down) << s.from;
    }
}

TEST(MacroPaneRulesTable, DetailTakesTheTrashOverADraftOverTheMacro) {
    Macro a = Macro::make("A"), b = Macro::make("B");
    const std::vector<Macro> macros{a, b};
    MacroDraft draft;
    draft.url = "/drafts/one.json";
    const std::vector<MacroDraft> drafts{draft};
    // A draft path counts only if a listed draft has that url. The second path matches none, so
    // the choice goes on to the macros.
    const std::filesystem::path listed = draft.url, gone = "/drafts/gone.json";
    const struct {
        bool trash;
        std::optional<std::filesystem::path> draft;
        std::vector<Macro> macros;
        std::optional<Uuid> selection;
        Kind kind;
        // The macro actually chosen, which may differ from the selection: a missing or unknown
        // selection gives the first macro. It is empty for the other kinds.
        std::optional<Uuid> macro;
    } cases[] = {
        {true, listed, macros, b.id, Kind::trash, std::nullopt},
        {false, listed, macros, b.id, Kind::draft, std::nullopt},
        {false, gone, macros, b.id, Kind::macro, b.id},           // no listed draft: falls through
        {false, std::nullopt, macros, std::nullopt, Kind::macro, a.id},
        {false, std::nullopt, macros, Uuid::random(), Kind::macro, a.id},   // a gone macro: the first
        {false, std::nullopt, {}, std::nullopt, Kind::empty, std::nullopt},
        {false, gone, {}, std::nullopt, Kind::empty, std::nullopt},
    };
    int i = 0;
    for (const auto& c : cases) {
        const R::Detail d = R::detail(c.trash, c.draft, drafts, c.macros, c.selection);
        EXPECT_EQ(d.kind, c.kind) << i;
        EXPECT_EQ(d.macro, c.macro) << i;
        // The shelf is enabled only while a macro is shown, not for the trash, a draft or an empty
        // page.
        EXPECT_EQ(R::shelfEnabled(d), c.kind == Kind::macro) << i;
        ++i;
    }
}

TEST(MacroPaneRulesTable, StoppedLineSaysWhereAndWhy) {
    auto entry = [](const char* result, std::optional<std::string> step, std::optional<std::string> message) {
        MacroRunEntry e;
        e.result = result;
        e.step = std::move(step);
        e.message = std::move(message);
        // Wrapped because stoppedLine takes an optional, where an empty one means there is no run
        // to report.
        return std::optional<MacroRunEntry>(e);
    };
    EXPECT_EQ(R::stoppedLine(entry("missing", "キー", std::nullopt)), "前に動かしたとき、「キー」で止まりました");
    // Without a step the line says only that the run stopped partway, and the message follows in
    // brackets.
    EXPECT_EQ(R::stoppedLine(entry("failed", std::nullopt, "権限がありません")),
              "前に動かしたとき、途中で止まりました（権限がありません）");
    // These results give no line even though a step and a message are present, so the result alone
    // decides.
    for (const char* quiet : {"ok", "cancelled", "refused"})
        EXPECT_EQ(R::stoppedLine(entry(quiet, "キー", "x")), std::nullopt) << quiet;
    EXPECT_EQ(R::stoppedLine(std::nullopt), std::nullopt);
}

TEST(MacroPaneRulesTable, BothStatusTablesTakeTheFirstMatch) {
    using L = R::StatusLine;
    // Carries an earlier reply as well, which neither table may show while a request is running.
    R::ClaudeState running{true, false, false, false, "読んでいます", "", "前の返事"};
    // Neither line repeats the reason itself; each says where on the page it can be read.
    R::ClaudeState failed{false, true, false, false, "", "", "理由"};
    R::ClaudeState doneText{false, false, true, false, "", "下書きを1つ書きました", ""};
    R::ClaudeState doneBare{false, false, true, false, "", "", ""};
    // Not marked as finished, yet the reply left over gives the same lines as a finish without
    // text.
    R::ClaudeState idleReply{false, false, false, true, "", "", "説明です"};
    R::ClaudeState idle{};
    const struct {
        R::ClaudeState state;
        // The bar puts "Claude Code: " before the progress text and the bare finish, but shows a
        // finish with its own text unchanged.
        L popover, bar;
    } cases[] = {
        {running, {L::Kind::progress, L::Tone::sub, "読んでいます"}, {L::Kind::progress, L::Tone::sub, "Claude Code: 読んでいます"}},
        {failed,
         {L::Kind::failed, L::Tone::warn, "うまくいきませんでした（理由は、画面の上に出ています）"},
         {L::Kind::failed, L::Tone::warn, "Claude Code に頼んだことは、うまくいきませんでした（下に理由）"}},
        {doneText, {L::Kind::finished, L::Tone::good, "下書きを1つ書きました"}, {L::Kind::finished, L::Tone::good, "下書きを1つ書きました"}},
        {doneBare, {L::Kind::finished, L::Tone::sub, "終わりました"}, {L::Kind::finished, L::Tone::sub, "Claude Code: 終わりました"}},
        {idleReply, {L::Kind::finished, L::Tone::sub, "終わりました"}, {L::Kind::finished, L::Tone::sub, "Claude Code: 終わりました"}},
        {idle, {}, {}},
    };
    int i = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(R::popoverStatus(c.state), c.popover) << i;
        EXPECT_EQ(R::barStatus(c.state), c.bar) << i;
        ++i;
    }
    // Three decimals in every case, rounded or padded with zeros.
    EXPECT_EQ(R::costText(0.0421), "$0.042");
    EXPECT_EQ(R::costText(0.04), "$0.040");
    EXPECT_EQ(R::costText(2), "$2.000");
}

// canSend strips spaces, tabs and the ideographic space but not line breaks, while sendText strips
// line breaks too. Enabled therefore does not mean there is text, and a caller must handle an
// empty result. Line breaks inside the text stay.
TEST(MacroPaneRulesTable, SendTestsTrimDifferently) {
    const struct {
        const char* text;
        bool enabled;
        const char* sent;
    } cases[] = {
        {"", false, ""},
        {" \t\u3000", false, ""},
        {"\n\n", true, ""},   // enabled, yet nothing goes
        {"  開く \n", true, "開く"},
        {"\t一行目\n二行目 ", true, "一行目\n二行目"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(R::canSend(c.text), c.enabled) << c.text;
        EXPECT_EQ(R::sendText(c.text), c.sent) << c.text;
    }
}

TEST(MacroPaneRulesTable, ArmedLinesNameTriggersAndOffMacs) {
    Macro plain = Macro::make("素");
    // A macro without triggers and without excluded Macs gives no lines at all.
    EXPECT_TRUE(R::armedLines(plain).empty());
    Macro armed = Macro::make("朝");
    armed.triggers = {MacroTrigger::make(MacroTrigger::Kind::start, ""), MacroTrigger::make(MacroTrigger::Kind::wake, "")};
    armed.offMacs = {"Studio", "Book"};
    const auto lines = R::armedLines(armed);
    ASSERT_EQ(lines.size(), 2u);
    // Built from summary(), so this test fixes the frame and the separator, not the wording of
    // each trigger.
    EXPECT_EQ(lines[0], "動かし方（" + armed.triggers[0].summary() + "、" + armed.triggers[1].summary() + "）");
    EXPECT_EQ(lines[1], "動かさない Mac: Studio、Book");
}

} // namespace
} // namespace varnok::testing
