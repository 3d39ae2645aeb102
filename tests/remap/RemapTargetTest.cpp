/*
 * Pins how a RemapTarget is described, validated, compared and stored as JSON. Most tests walk a
 * table of rows, build or decode a target per row and compare the result with exact Japanese text,
 * a flag or a decoded value. The tests that show palette and macro names depend on lookups the
 * fixture installs before the test body runs, while the label, validity and JSON tests need no
 * fixture. Tables for whole enums are matched against allCases by size and position, so adding or
 * reordering an enumerator means editing the table too.
 */
#include "remap/RemapTarget.h"

#include "RemapFixture.h"
#include "base/Json.h"
#include "base/L10n.h"

#include <gtest/gtest.h>

#include <set>

namespace varnok {
namespace {

using remaptest::keyTarget;
using remaptest::modsTarget;

// The installed lookups recognise the first two ids, one each, and neither recognises kUnknownID,
// which gives an id that is set but has no name. kMacroID is spelled in capitals here and in small
// letters in the JSON case below, so that case also checks that letter case does not matter.
const Uuid kPaletteID = *Uuid::parse("11111111-2222-3333-4444-555555555555");
const Uuid kMacroID = *Uuid::parse("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE");
const Uuid kUnknownID = *Uuid::parse("00000000-0000-4000-8000-000000000001");

// Supplies names for palettes and macros. summary() and action() take no lookup argument, so the
// lookups have to be installed before a test asks for a text.
class TargetText : public remaptest::RemapFixture {
protected:
    void SetUp() override {
        RemapFixture::SetUp();
        TargetNames::install({
            .palette = [](const Uuid& id) -> std::optional<std::string> {
                // Returning nullopt for other ids leads to the （なし） text, as the "palette unknown"
                // row expects.
                if (id == kPaletteID) return "矢印";
                return std::nullopt;
            },
            .macro = [](const Uuid& id) -> std::optional<std::string> {
                if (id == kMacroID) return "日報";
                return std::nullopt;
            },
        });
    }
};

// One target with its three expected texts. The name goes into the failure trace, as the rows
// share the same check lines.
struct TextCase {
    const char* name;
    RemapTarget target;
    // May be empty: a modifiers target without modifiers and an empty sequence have nothing to
    // show, while their action texts ask the user to choose.
    std::string summary;
    std::string action;       // hold false
    std::string holdAction;   // hold true
};

// Builds the rows on each call, for the text test and for the check that no kind is left out.
// Fields not named in a designated initializer keep their defaults, which some rows rely on: the
// scroll row sets the kind alone and expects 3 lines down.
std::vector<TextCase> textCases() {
    using K = RemapTargetKind;
    // A key step that has no key replaces the summary of the whole list with キーが決まっていません instead
    // of showing a partial list.
    auto steps = [](std::vector<AfterStep> list) { return RemapTarget{.kind = K::steps, .steps = std::move(list)}; };
    // A line break in the text appears as a space, so "hello\nworld" is shown as 「hello world」 and
    // the summary stays on one line.
    auto text = [](std::string s) { return RemapTarget{.kind = K::text, .text = std::move(s)}; };
    // A path of one entry still gets an ordinary sentence although TargetValidity rejects it. An
    // empty path falls back to the label of the kind in the summary and to a prompt in the action.
    auto menu = [](std::vector<std::string> path) { return RemapTarget{.kind = K::menu, .menu = std::move(path)}; };
    // For left, right and middle the hold sentence differs from the click sentence. Back and
    // forward expect the same sentence in both forms.
    auto click = [](ClickButton b) { return RemapTarget{.kind = K::click, .button = b}; };
    // Columns are name, target, summary, action(false) and action(true). Texts must also exist for
    // targets that are not valid. The heading rows show this: the number is printed as given, but
    // the count of # marks is kept between 1 and 6, so amount 0 gives one mark and 1000000000000
    // gives six rather than a huge string. Key code 0xFFFFFFFF stands for no key chosen, and
    // modifier bits 0x1B00 must come out in the order ⌃⌥⇧⌘.
    return {
        {"key", keyTarget(53), "esc", "esc を送る", "esc を押したままにする"},
        {"key with modifiers", keyTarget(40, 0x100), "⌘ K", "⌘ K を送る", "⌘ K を押したままにする"},
        {"key not chosen", keyTarget(0xFFFFFFFF), "（キーを選択してください）", "（送るキーを選択してください）",
         "（送るキーを選択してください）"},
        {"modifiers", modsTarget(0x1B00), "⌃⌥⇧⌘", "⌃⌥⇧⌘ を足す", "⌃⌥⇧⌘ を足す"},
        {"modifiers none", modsTarget(0), "", "（修飾キーを選択してください）", "（修飾キーを選択してください）"},
        {"sequence", RemapTarget{.kind = K::sequence, .keys = {{0, 0x100}, {53, 0}}}, "⌘ A → esc",
         "⌘ A → esc を順に送る", "⌘ A → esc を順に送る"},
        {"sequence empty", RemapTarget{.kind = K::sequence}, "", "（送るキーを選択してください）",
         "（送るキーを選択してください）"},
        {"steps",
         steps({AfterStep::make(AfterStep::Kind::key, KeyCombo{11, 0x100}),
                AfterStep::make(AfterStep::Kind::text, std::nullopt, "hi"),
                AfterStep::make(AfterStep::Kind::wait, std::nullopt, "", 0.5)}),
         "⌘ B → 「hi」 → 0.5 秒", "⌘ B → 「hi」 → 0.5 秒 を順に送る", "⌘ B → 「hi」 → 0.5 秒 を順に送る"},
        {"steps with a key step without key", steps({AfterStep::make(AfterStep::Kind::key)}), "キーが決まっていません",
         "（送るキーを選択してください）", "（送るキーを選択してください）"},
        {"heading", RemapTarget{.kind = K::heading, .amount = 2}, "Markdown の見出し 2（##）",
         "Markdown の見出し 2 を付ける（付いていれば外す）", "Markdown の見出し 2 を付ける（付いていれば外す）"},
        {"heading 0 shows one mark", RemapTarget{.kind = K::heading, .amount = 0}, "Markdown の見出し 0（#）",
         "Markdown の見出し 0 を付ける（付いていれば外す）", "Markdown の見出し 0 を付ける（付いていれば外す）"},
        {"heading far too deep stays short", RemapTarget{.kind = K::heading, .amount = 1'000'000'000'000},
         "Markdown の見出し 1000000000000（######）", "Markdown の見出し 1000000000000 を付ける（付いていれば外す）",
         "Markdown の見出し 1000000000000 を付ける（付いていれば外す）"},
        {"menu", menu({"ファイル", "保存"}), "メニューの「ファイル」の「保存」", "メニューの「ファイル」の「保存」を選ぶ",
         "メニューの「ファイル」の「保存」を選ぶ"},
        {"menu of one entry", menu({"ファイル"}), "メニューの「ファイル」", "メニューの「ファイル」を選ぶ",
         "メニューの「ファイル」を選ぶ"},
        {"menu empty", menu({}), "メニューを選ぶ", "（メニューを選択してください）", "（メニューを選択してください）"},
        {"text", text("hello\nworld"), "「hello world」を入力", "「hello world」を入力する", "「hello world」を入力する"},
        {"text empty", text(""), "「」を入力", "（入力する文字を入れてください）", "（入力する文字を入れてください）"},
        {"palette", RemapTarget{.kind = K::palette, .palette = kPaletteID}, "パレット「矢印」", "パレット「矢印」を出す",
         "パレット「矢印」を出す"},
        {"palette unknown", RemapTarget{.kind = K::palette, .palette = kUnknownID}, "パレット「（なし）」",
         "パレット「（なし）」を出す", "パレット「（なし）」を出す"},
        {"palette none", RemapTarget{.kind = K::palette}, "パレット「（なし）」", "（パレットを選択してください）",
         "（パレットを選択してください）"},
        {"macro", RemapTarget{.kind = K::macro, .macro = kMacroID}, "マクロ「日報」", "マクロ「日報」を動かす",
         "マクロ「日報」を動かす"},
        {"macro none", RemapTarget{.kind = K::macro}, "マクロ「（なし）」", "（マクロを選択してください）",
         "（マクロを選択してください）"},
        {"macro finder", RemapTarget{.kind = K::macroFinder}, "マクロを名前で選ぶ小窓", "マクロを名前で選ぶ小窓を出す",
         "マクロを名前で選ぶ小窓を出す"},
        {"clipboard", RemapTarget{.kind = K::clipboard}, "クリップボードの履歴の小窓",
         "クリップボードの履歴の小窓を出す", "クリップボードの履歴の小窓を出す"},
        {"system", RemapTarget{.kind = K::system, .system = SystemAction::spotlight}, "Spotlight", "Spotlight を開く",
         "Spotlight を開く"},
        {"click left", click(ClickButton::left), "左クリック", "左クリックする", "マウスの左ボタンを押したままにする"},
        {"click right", click(ClickButton::right), "右クリック", "右クリックする", "マウスの右ボタンを押したままにする"},
        {"click middle", click(ClickButton::middle), "中クリック", "中クリックする", "マウスの中ボタンを押したままにする"},
        {"click back", click(ClickButton::back), "戻る（ボタン4）", "マウスの「戻る」ボタンを押す",
         "マウスの「戻る」ボタンを押す"},
        {"click forward", click(ClickButton::forward), "進む（ボタン5）", "マウスの「進む」ボタンを押す",
         "マウスの「進む」ボタンを押す"},
        {"scroll", RemapTarget{.kind = K::scroll}, "下へ 3行スクロール", "下へ 3行スクロールする", "下へ 3行スクロールする"},
        {"move", RemapTarget{.kind = K::move, .direction = Direction::left, .amount = 10}, "マウスを左へ 10px",
         "マウスを左へ 10px 動かす", "マウスを左へ 10px 動かす"},
        {"window", RemapTarget{.kind = K::window}, "ウインドウを左半分", "前のウインドウを左半分に置く",
         "前のウインドウを左半分に置く"},
        {"window maximize", RemapTarget{.kind = K::window, .window = WindowAction::maximize}, "ウインドウをいっぱい",
         "前のウインドウを画面いっぱいにする", "前のウインドウを画面いっぱいにする"},
        {"present", RemapTarget{.kind = K::present, .present = PresentAction::whiteboard}, "ホワイトボード",
         "ホワイトボードを出す・閉じる", "ホワイトボードを出す・閉じる"},
        {"none", RemapTarget{.kind = K::none}, "何もしない", "何もしない", "何もしない"},
    };
}

// The argument of action() picks between the sentence for sending once and the one for holding.
// For the key row, false gives "esc を送る" and true gives "esc を押したままにする".
TEST_F(TargetText, SummaryAndActionOfEveryKind) {
    for (const auto& c : textCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.target.summary(), c.summary);
        EXPECT_EQ(c.target.action(false), c.action);
        EXPECT_EQ(c.target.action(true), c.holdAction);
    }
}

// Guards the table itself: a kind added to the enum without a row in textCases() fails here by
// name, instead of going untested.
TEST_F(TargetText, EveryKindHasACase) {
    std::set<RemapTargetKind> seen;
    for (const auto& c : textCases()) seen.insert(c.target.kind);
    for (auto kind : allCases<RemapTargetKind>()) EXPECT_TRUE(seen.count(kind)) << caseName(kind);
}

// The limit counts characters as a reader sees them, not bytes or code points, and the ellipsis
// comes on top of the sixteen.
TEST_F(TargetText, LongTextIsCutAtSixteenCharacters) {
    // Twenty letters are cut to sixteen plus the ellipsis, while exactly sixteen stay as they are.
    // The seventeen kana lose the last one. The thumbs pass uncut, which a count of code points
    // would not allow. In the last row \r\n becomes a single space; two spaces would leave room
    // for one letter less, and the text would end in "t" instead of "tw".
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"abcdefghijklmnopqrst", "abcdefghijklmnop…"},
        {"abcdefghijklmnop", "abcdefghijklmnop"},
        {"あいうえおかきくけこさしすせそたち", "あいうえおかきくけこさしすせそた…"},
        // Each thumb with its skin tone is one character of two code points.
        {"👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽", "👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽"},
        {"line one\r\nline two is long", "line one line tw…"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const RemapTarget target{.kind = RemapTargetKind::text, .text = c.text};
        // The std::string at the front is needed because two char pointers cannot be joined with
        // +.
        EXPECT_EQ(target.summary(), std::string("「") + c.shown + "」を入力");
    }
}

// The hold sentence gets its button name by taking the translated word for "click" out of the
// translated button label, so this must work in languages other than Japanese.
TEST_F(TargetText, ClickHoldDropsTheTranslatedClickWord) {
    // The translation of クリック starts with a space. Removing " click" from "Left click" leaves
    // "Left" with no trailing space, and that goes in place of %@. The object has a name so that
    // it lives until the end of the test; a temporary would be gone before action() runs.
    ScopedLocalization en(remaptest::translated({{"左クリック", "Left click"},
                                                 {"クリック", " click"},
                                                 {"マウスの%@ボタンを押したままにする", "Hold the %@ mouse button"}}));
    const RemapTarget leftClick{.kind = RemapTargetKind::click, .button = ClickButton::left};
    EXPECT_EQ(leftClick.action(true), "Hold the Left mouse button");
}

// Covers the system actions in enum order, with the label on its own and the sentence reached
// through a RemapTarget.
TEST(SystemActions, LabelAndSentenceOfAll) {
    const struct {
        SystemAction action;
        const char* name;
        const char* label;
        // Equals the label where that already reads as an action, such as 音量を上げる. Labels that name
        // a thing get a verb, so Spotlight becomes "Spotlight を開く".
        const char* sentence;
    } cases[] = {
        {SystemAction::volumeUp, "volumeUp", "音量を上げる", "音量を上げる"},
        {SystemAction::volumeDown, "volumeDown", "音量を下げる", "音量を下げる"},
        {SystemAction::mute, "mute", "消音", "消音"},
        {SystemAction::playPause, "playPause", "再生・一時停止", "再生・一時停止"},
        {SystemAction::next, "next", "次の曲", "次の曲"},
        {SystemAction::previous, "previous", "前の曲", "前の曲"},
        {SystemAction::brightnessUp, "brightnessUp", "画面を明るく", "画面を明るく"},
        {SystemAction::brightnessDown, "brightnessDown", "画面を暗く", "画面を暗く"},
        {SystemAction::kbdLightUp, "kbdLightUp", "キーボードを明るく", "キーボードを明るく"},
        {SystemAction::kbdLightDown, "kbdLightDown", "キーボードを暗く", "キーボードを暗く"},
        {SystemAction::missionControl, "missionControl", "Mission Control", "Mission Control を開く"},
        {SystemAction::spotlight, "spotlight", "Spotlight", "Spotlight を開く"},
        {SystemAction::lockScreen, "lockScreen", "画面をロック", "画面をロック"},
        {SystemAction::screenshotArea, "screenshotArea", "範囲のスクリーンショット", "範囲のスクリーンショットを撮る"},
        {SystemAction::screenshotFull, "screenshotFull", "画面全体のスクリーンショット", "画面全体のスクリーンショットを撮る"},
        {SystemAction::screenshotTool, "screenshotTool", "スクリーンショットの道具", "スクリーンショットの道具 を開く"},
        {SystemAction::togglePause, "togglePause", "Varnokの一時停止", "Varnokの一時停止"},
        {SystemAction::appWindows, "appWindows", "アプリケーションウインドウ", "アプリケーションウインドウを並べる"},
        {SystemAction::showDesktop, "showDesktop", "デスクトップ", "デスクトップを表示する"},
        {SystemAction::notificationCenter, "notificationCenter", "通知センター", "通知センター を開く"},
        {SystemAction::apps, "apps", "アプリ", "「アプリ」を開く"},
        {SystemAction::quickNote, "quickNote", "クイックメモ", "クイックメモ を開く"},
        {SystemAction::screenSaver, "screenSaver", "スクリーンセーバを開始", "スクリーンセーバを開始"},
        {SystemAction::displaySleep, "displaySleep", "ディスプレイをスリープさせる", "ディスプレイをスリープさせる"},
    };
    // Has to be an ASSERT: the loop indexes allCases() by table position, and with fewer
    // enumerators than rows it would read past the end.
    ASSERT_EQ(std::size(cases), allCases<SystemAction>().size());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        // Compares by position, so the order of allCases() is pinned along with its contents.
        EXPECT_EQ(allCases<SystemAction>()[i], c.action);
        // The same spellings occur as values in the JSON tests, for example "mute" and
        // "playPause", so renaming one also changes the stored form.
        EXPECT_EQ(caseName(c.action), c.name);
        EXPECT_EQ(label(c.action), c.label);
        const RemapTarget target{.kind = RemapTargetKind::system, .system = c.action};
        EXPECT_EQ(target.action(false), c.sentence);
    }
}

// A product name must not go through translation, but the sentence around it must.
TEST(SystemActions, ProductNamesStayUntranslated) {
    // Offers a translation for the name on purpose. If label() looked it up, the result would be
    // Missionskontrolle; only the pattern "%@ を開く" may change, which gives "Open Mission Control".
    ScopedLocalization en(remaptest::translated({{"Mission Control", "Missionskontrolle"}, {"%@ を開く", "Open %@"}}));
    EXPECT_EQ(label(SystemAction::missionControl), "Mission Control");
    EXPECT_EQ(sentence(SystemAction::missionControl), "Open Mission Control");
}

// Checks both wordings of each kind. They differ for key, steps, macroFinder and window, and are
// equal for the rest.
TEST(TargetKinds, LabelsAndTileLabels) {
    const struct {
        RemapTargetKind kind;
        const char* name;
        const char* label;
        const char* tile;
    } cases[] = {
        {RemapTargetKind::key, "key", "キー", "1つのキー"},
        {RemapTargetKind::modifiers, "modifiers", "修飾キー", "修飾キー"},
        {RemapTargetKind::sequence, "sequence", "キーを続けて", "キーを続けて"},
        {RemapTargetKind::steps, "steps", "キーと文字を続けて", "キーと文字"},
        {RemapTargetKind::heading, "heading", "Markdown の見出し", "Markdown の見出し"},
        {RemapTargetKind::menu, "menu", "メニューを選ぶ", "メニューを選ぶ"},
        {RemapTargetKind::text, "text", "文字を入力", "文字を入力"},
        {RemapTargetKind::palette, "palette", "パレットを出す", "パレットを出す"},
        {RemapTargetKind::macro, "macro", "マクロを動かす", "マクロを動かす"},
        {RemapTargetKind::macroFinder, "macroFinder", "マクロを名前で選ぶ", "マクロを探す"},
        {RemapTargetKind::clipboard, "clipboard", "クリップボードの履歴", "クリップボードの履歴"},
        {RemapTargetKind::system, "system", "メディア・システム", "メディア・システム"},
        {RemapTargetKind::click, "click", "クリック", "クリック"},
        {RemapTargetKind::scroll, "scroll", "スクロール", "スクロール"},
        {RemapTargetKind::move, "move", "マウスの移動", "マウスの移動"},
        {RemapTargetKind::window, "window", "ウインドウを並べる", "ウインドウ"},
        {RemapTargetKind::present, "present", "プレゼン", "プレゼン"},
        {RemapTargetKind::none, "none", "何もしない", "何もしない"},
    };
    // Stops the test on a mismatch, since the loop below uses the table index on allCases() as
    // well.
    ASSERT_EQ(std::size(cases), allCases<RemapTargetKind>().size());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(allCases<RemapTargetKind>()[i], c.kind);
        EXPECT_EQ(caseName(c.kind), c.name);
        EXPECT_EQ(label(c.kind), c.label);
        EXPECT_EQ(tileLabel(c.kind), c.tile);
    }
}

// Samples a few labels directly. The remaining buttons and directions show up inside the expected
// texts of textCases(), in the click, scroll and move rows.
TEST(TargetKinds, ButtonAndDirectionLabels) {
    EXPECT_EQ(label(ClickButton::left), "左クリック");
    EXPECT_EQ(label(ClickButton::back), "戻る（ボタン4）");
    EXPECT_EQ(label(ClickButton::forward), "進む（ボタン5）");
    EXPECT_EQ(label(Direction::up), "上");
    EXPECT_EQ(label(Direction::right), "右");
}

// States when a target is complete enough to be used. A freshly made key, system, click,
// macroFinder or none target is valid at once, whereas kinds that need content, such as text or
// palette, start out invalid.
TEST(TargetValidity, ByKind) {
    using K = RemapTargetKind;
    // Headings are valid from 1 to 6. A menu path needs at least two entries, and none may be
    // empty or blank. Blank covers spaces, tab, U+3000 and U+00A0, but not a line break, which
    // counts as content. One key step without a key makes the whole step list invalid, even next
    // to a good wait step.
    const struct {
        const char* name;
        RemapTarget target;
        bool valid;
    } cases[] = {
        {"key made by kind is Escape", RemapTarget::make(K::key), true},
        {"key not chosen", keyTarget(0xFFFFFFFF), false},
        {"modifiers made by kind have none", RemapTarget::make(K::modifiers), false},
        {"modifiers", modsTarget(0x100), true},
        {"sequence empty", RemapTarget::make(K::sequence), false},
        {"sequence", RemapTarget{.kind = K::sequence, .keys = {{53, 0}}}, true},
        {"steps empty", RemapTarget::make(K::steps), false},
        {"steps with an unchosen key", RemapTarget{.kind = K::steps, .steps = {AfterStep::make(AfterStep::Kind::wait), AfterStep::make(AfterStep::Kind::key)}}, false},
        {"steps", RemapTarget{.kind = K::steps, .steps = {AfterStep::make(AfterStep::Kind::key, KeyCombo{53, 0})}}, true},
        {"heading 0", RemapTarget{.kind = K::heading, .amount = 0}, false},
        {"heading 1", RemapTarget{.kind = K::heading, .amount = 1}, true},
        {"heading 6", RemapTarget{.kind = K::heading, .amount = 6}, true},
        {"heading 7", RemapTarget{.kind = K::heading, .amount = 7}, false},
        {"menu of one entry", RemapTarget{.kind = K::menu, .menu = {"ファイル"}}, false},
        {"menu", RemapTarget{.kind = K::menu, .menu = {"ファイル", "保存"}}, true},
        {"menu entry of spaces", RemapTarget{.kind = K::menu, .menu = {"ファイル", "  "}}, false},
        {"menu entry of tab and ideographic space", RemapTarget{.kind = K::menu, .menu = {"ファイル", "\t\u3000\u00a0"}}, false},
        {"menu entry of a line break", RemapTarget{.kind = K::menu, .menu = {"ファイル", "\n"}}, true},
        {"menu entry empty", RemapTarget{.kind = K::menu, .menu = {"", "保存"}}, false},
        {"text empty", RemapTarget::make(K::text), false},
        {"text", RemapTarget{.kind = K::text, .text = "x"}, true},
        {"palette absent", RemapTarget::make(K::palette), false},
        {"palette", RemapTarget{.kind = K::palette, .palette = kPaletteID}, true},
        {"macro absent", RemapTarget::make(K::macro), false},
        {"macro", RemapTarget{.kind = K::macro, .macro = kMacroID}, true},
        {"macro finder", RemapTarget::make(K::macroFinder), true},
        {"system", RemapTarget::make(K::system), true},
        {"click", RemapTarget::make(K::click), true},
        {"none", RemapTarget::make(K::none), true},
    };
    for (const auto& c : cases) EXPECT_EQ(c.target.isValid(), c.valid) << c.name;
}

// Lists the kinds that repeat and expects false for the others, so a new kind counts as not
// repeating until it is added to this condition.
TEST(TargetRepeats, OnlyKeyScrollAndMove) {
    for (auto kind : allCases<RemapTargetKind>()) {
        const bool expected = kind == RemapTargetKind::key || kind == RemapTargetKind::scroll || kind == RemapTargetKind::move;
        EXPECT_EQ(RemapTarget::make(kind).repeats(), expected) << caseName(kind);
    }
}

// Equality looks at the stored fields, not at what the target does. A text left over in a key
// target makes it unequal to the same key without that text, although the key kind shows no text.
TEST(TargetEquality, ComparesFieldsTheKindIgnores) {
    auto a = keyTarget(40);
    auto b = a;
    b.text = "left over";
    EXPECT_NE(a, b);
}

// --- JSON ---------------------------------------------------------------------------------------

TEST(TargetJson, Reading) {
    using K = RemapTargetKind;
    // Reading is lenient about what is absent and strict about what is present. Missing fields and
    // nulls take defaults and unknown keys are skipped, but a wrong type or an unknown enum name
    // fails the whole target, even in a field the kind does not use: {"button":"sixth"} leaves the
    // kind at key and still throws. The nested key object has no such leniency and needs its
    // modifiers. For mods, 4294967296 is 2 to the power 32, one more than 32 bits hold. Ranges of
    // meaning are not checked here, so amount -2 is read as it stands.
    const struct {
        const char* name;
        const char* json;
        std::optional<RemapTarget> expected;   // none: the target fails to decode
    } cases[] = {
        {"empty object is Escape", "{}", RemapTarget::make(K::key)},
        {"nulls take defaults", R"({"kind":null,"key":null,"amount":null,"palette":null,"menu":null})", RemapTarget::make(K::key)},
        {"scroll alone scrolls 3 down", R"({"kind":"scroll"})", RemapTarget{.kind = K::scroll, .direction = Direction::down, .amount = 3}},
        {"every field",
         R"({"kind":"steps","key":{"keyCode":0,"modifiers":256},"mods":4608,"keys":[{"keyCode":53,"modifiers":0}],
             "steps":[{"id":"11111111-2222-3333-4444-555555555555","kind":"wait","seconds":1.5}],"text":"t",
             "system":"mute","button":"back","direction":"left","amount":-2,"menu":["a","b"],
             "palette":"11111111-2222-3333-4444-555555555555","macro":"aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee",
             "window":"restore","present":"timer"})",
         RemapTarget{.kind = K::steps,
                     .key = {0, 0x100},
                     .mods = 0x1200,
                     .keys = {{53, 0}},
                     .text = "t",
                     .steps = {[] {
                         // make() receives no id here, so the id from the JSON is set afterwards
                         // to give both sides the same step. In the same row the decimal values
                         // 256 and 4608 must arrive as 0x100 and 0x1200.
                         auto s = AfterStep::make(AfterStep::Kind::wait, std::nullopt, "", 1.5);
                         s.id = kPaletteID;
                         return s;
                     }()},
                     .system = SystemAction::mute,
                     .button = ClickButton::back,
                     .direction = Direction::left,
                     .amount = -2,
                     .menu = {"a", "b"},
                     .palette = kPaletteID,
                     .macro = kMacroID,
                     .window = WindowAction::restore,
                     .present = PresentAction::timer}},
        {"unknown keys are ignored", R"({"kind":"none","colour":"red"})", RemapTarget::make(K::none)},
        {"unknown kind", R"({"kind":"teleport"})", std::nullopt},
        {"unknown system action", R"({"kind":"system","system":"selfDestruct"})", std::nullopt},
        {"unknown button", R"({"button":"sixth"})", std::nullopt},
        {"unknown direction", R"({"direction":"sideways"})", std::nullopt},
        {"unknown window action", R"({"window":"everywhere"})", std::nullopt},
        {"unknown presentation tool", R"({"present":"laser"})", std::nullopt},
        {"bad palette id", R"({"palette":"not-a-uuid"})", std::nullopt},
        {"key without modifiers", R"({"key":{"keyCode":1}})", std::nullopt},
        {"mods negative", R"({"mods":-1})", std::nullopt},
        {"mods beyond 32 bits", R"({"mods":4294967296})", std::nullopt},
        {"amount as text", R"({"amount":"3"})", std::nullopt},
        {"text as number", R"({"text":5})", std::nullopt},
        {"menu of numbers", R"({"menu":[1,2]})", std::nullopt},
        {"not an object", R"(["key"])", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.expected) {
            EXPECT_EQ(decodeJson<RemapTarget>(c.json), *c.expected);
        } else {
            // The type matters: an exception other than JsonError fails the row too.
            EXPECT_THROW(decodeJson<RemapTarget>(c.json), JsonError);
        }
    }
}

// Writing does not depend on the kind. Fields the kind ignores are written with their defaults,
// and only the two optional ids may be missing.
TEST(TargetJson, WritesEveryKeyButAbsentIds) {
    const Json written = writeJson(RemapTarget::make(RemapTargetKind::palette));
    std::vector<std::string> keys;
    for (const auto& [key, value] : written.items()) keys.push_back(key);
    // Thirteen keys, compared in the order items() yields them. palette and macro are missing
    // because this target has neither id.
    EXPECT_EQ(keys, (std::vector<std::string>{"amount", "button", "direction", "key", "keys", "kind", "menu", "mods",
                                              "present", "steps", "system", "text", "window"}));
    EXPECT_EQ(written["kind"], "palette");
    EXPECT_EQ(written["key"], Json::parse(R"({"keyCode":53,"modifiers":0})"));
    EXPECT_EQ(written["system"], "playPause");
    EXPECT_EQ(written["window"], "leftHalf");
    EXPECT_EQ(written["present"], "draw");
    // The target just written is not valid, as it has no palette id, so writing must not require
    // validity.
    EXPECT_FALSE(RemapTarget::make(RemapTargetKind::palette).isValid());
}

// What is written must read back equal, including fields foreign to the kind: the macro target
// keeps its text, menu and palette.
TEST(TargetJson, RoundTrip) {
    const RemapTarget targets[] = {
        RemapTarget::make(RemapTargetKind::key),
        RemapTarget{.kind = RemapTargetKind::macro, .text = "kept", .menu = {"x"}, .palette = kPaletteID, .macro = kMacroID},
        RemapTarget{.kind = RemapTargetKind::steps, .steps = {AfterStep::make(AfterStep::Kind::key, KeyCombo{1, 0x20000})}},
    };
    for (const auto& t : targets) {
        const Json written = writeJson(t);
        EXPECT_EQ(readJson<RemapTarget>(written), t) << written.dump();
        // The comparison above cannot catch an absent id written as null, because null reads back
        // as absent. Hence the separate look at whether the key exists.
        EXPECT_EQ(written.contains("palette"), t.palette.has_value());
        EXPECT_EQ(written.contains("macro"), t.macro.has_value());
    }
    // The id is stored as a plain string in the usual UUID form, also when the kind was not set to
    // palette.
    EXPECT_EQ(writeJson(RemapTarget{.palette = kPaletteID})["palette"], "11111111-2222-3333-4444-555555555555");
}

} // namespace
} // namespace varnok
