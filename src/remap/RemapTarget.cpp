/*
 * Turns a remap target into the texts the user reads, tells whether it is complete enough to use,
 * and maps it to and from JSON. The texts build on each other: labels name single enum values,
 * summary() puts them together with the fields that the kind uses, and action() wraps the summary
 * in a verb phrase or returns a prompt in parentheses when the needed field is empty. Names of
 * palettes and macros come from look-ups held in one process-wide object, which install() has to
 * fill before real names appear; callers can pass their own look-ups instead. Reading and writing
 * share a single field table.
 */
#include "remap/RemapTarget.h"

#include "base/JsonFields.h"
#include "base/L10n.h"
#include "base/Text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

namespace varnok {

// The switch has no default, so a compiler that checks enum switches can point out a kind added
// without a label. The return after it is reached only by a value outside the enumerators.
std::string label(RemapTargetKind kind) {
    switch (kind) {
    case RemapTargetKind::key: return L("キー");
    case RemapTargetKind::modifiers: return L("修飾キー");
    case RemapTargetKind::sequence: return L("キーを続けて");
    case RemapTargetKind::steps: return L("キーと文字を続けて");
    case RemapTargetKind::heading: return L("Markdown の見出し");
    case RemapTargetKind::menu: return L("メニューを選ぶ");
    case RemapTargetKind::text: return L("文字を入力");
    case RemapTargetKind::palette: return L("パレットを出す");
    case RemapTargetKind::macro: return L("マクロを動かす");
    case RemapTargetKind::macroFinder: return L("マクロを名前で選ぶ");
    case RemapTargetKind::clipboard: return L("クリップボードの履歴");
    case RemapTargetKind::system: return L("メディア・システム");
    case RemapTargetKind::click: return L("クリック");
    case RemapTargetKind::scroll: return L("スクロール");
    case RemapTargetKind::move: return L("マウスの移動");
    case RemapTargetKind::window: return L("ウインドウを並べる");
    case RemapTargetKind::present: return L("プレゼン");
    case RemapTargetKind::none: return L("何もしない");
    }
    return std::string(caseName(kind));
}

// Only kinds whose tile wording differs are listed; the rest fall back to label(), so a new kind
// shows its full label here without a change.
std::string tileLabel(RemapTargetKind kind) {
    switch (kind) {
    case RemapTargetKind::key: return L("1つのキー");
    case RemapTargetKind::steps: return L("キーと文字");
    case RemapTargetKind::macroFinder: return L("マクロを探す");
    case RemapTargetKind::window: return L("ウインドウ");
    default: return label(kind);
    }
}

// buttonWord() cuts "クリック" out of these labels for the held-button sentence, so a new wording for
// left, right or middle also changes that sentence.
std::string label(ClickButton button) {
    switch (button) {
    case ClickButton::left: return L("左クリック");
    case ClickButton::right: return L("右クリック");
    case ClickButton::middle: return L("中クリック");
    case ClickButton::back: return L("戻る（ボタン4）");
    case ClickButton::forward: return L("進む（ボタン5）");
    }
    return std::string(caseName(button));
}

// Bare direction words, because the scroll and move summaries add the particle "へ" themselves.
std::string label(Direction direction) {
    switch (direction) {
    case Direction::up: return L("上");
    case Direction::down: return L("下");
    case Direction::left: return L("左");
    case Direction::right: return L("右");
    }
    return std::string(caseName(direction));
}

// sentence() inserts several of these labels into a longer phrase, so they must stay nouns there:
// "範囲のスクリーンショット" becomes "範囲のスクリーンショットを撮る".
std::string label(SystemAction action) {
    switch (action) {
    case SystemAction::volumeUp: return L("音量を上げる");
    case SystemAction::volumeDown: return L("音量を下げる");
    case SystemAction::mute: return L("消音");
    case SystemAction::playPause: return L("再生・一時停止");
    case SystemAction::next: return L("次の曲");
    case SystemAction::previous: return L("前の曲");
    case SystemAction::brightnessUp: return L("画面を明るく");
    case SystemAction::brightnessDown: return L("画面を暗く");
    case SystemAction::kbdLightUp: return L("キーボードを明るく");
    case SystemAction::kbdLightDown: return L("キーボードを暗く");
    case SystemAction::missionControl: return "Mission Control";   // the system's own product names
    case SystemAction::spotlight: return "Spotlight";
    case SystemAction::lockScreen: return L("画面をロック");
    case SystemAction::screenshotArea: return L("範囲のスクリーンショット");
    case SystemAction::screenshotFull: return L("画面全体のスクリーンショット");
    case SystemAction::screenshotTool: return L("スクリーンショットの道具");
    case SystemAction::togglePause: return L("Varnokの一時停止");
    case SystemAction::appWindows: return L("アプリケーションウインドウ");
    case SystemAction::showDesktop: return L("デスクトップ");
    case SystemAction::notificationCenter: return L("通知センター");
    case SystemAction::apps: return L("アプリ");
    case SystemAction::quickNote: return L("クイックメモ");
    case SystemAction::screenSaver: return L("スクリーンセーバを開始");
    case SystemAction::displaySleep: return L("ディスプレイをスリープさせる");
    }
    return std::string(caseName(action));
}

// Adds a verb where the label is only a noun. Three actions spell out the whole phrase instead of
// inserting their label, and those not listed use the label unchanged.
std::string sentence(SystemAction action) {
    switch (action) {
    case SystemAction::missionControl:
    case SystemAction::spotlight:
    case SystemAction::screenshotTool:
    case SystemAction::notificationCenter:
    case SystemAction::quickNote: return L("%@ を開く", label(action));
    case SystemAction::screenshotArea:
    case SystemAction::screenshotFull: return L("%@を撮る", label(action));
    case SystemAction::appWindows: return L("アプリケーションウインドウを並べる");
    case SystemAction::showDesktop: return L("デスクトップを表示する");
    case SystemAction::apps: return L("「アプリ」を開く");
    default: return label(action);
    }
}

// --- names of palettes and macros -------------------------------------------------------------------

namespace {

// A function-local static is built on first use, so a call during static initialization still
// finds a constructed object. Both look-ups start empty.
TargetNames& installedNames() {
    static TargetNames names;
    return names;
}

std::string nameOr(const TargetNames::Lookup& lookup, const std::optional<Uuid>& id) {
    // The look-up is tested as well as the id because calling an empty std::function throws.
    if (id && lookup) {
        if (auto name = lookup(*id)) return *name;
    }
    return L("（なし）");
}

} // namespace

// Replaces both look-ups together, so installing a set with only one filled clears the other. The
// object itself stays the same, and a reference from current() sees the new look-ups.
void TargetNames::install(TargetNames names) { installedNames() = std::move(names); }
const TargetNames& TargetNames::current() { return installedNames(); }
std::string TargetNames::paletteName(const std::optional<Uuid>& id) { return current().paletteNameOf(id); }
std::string TargetNames::macroName(const std::optional<Uuid>& id) { return current().macroNameOf(id); }
std::string TargetNames::paletteNameOf(const std::optional<Uuid>& id) const { return nameOr(palette, id); }
std::string TargetNames::macroNameOf(const std::optional<Uuid>& id) const { return nameOr(macro, id); }

// --- validity -----------------------------------------------------------------------------------

namespace {

// Spaces, tabs and the other space separators; line breaks are not blank here.
bool isBlankExceptLineBreaks(std::string_view s) {
    // U8_NEXT advances this index past a whole encoded character, so the loop steps by code point
    // and not by byte. An empty string never enters the loop and counts as blank.
    std::int32_t i = 0;
    const auto n = static_cast<std::int32_t>(s.size());
    while (i < n) {
        UChar32 c;
        U8_NEXT(s.data(), i, n, c);
        if (c < 0) return false;   // ill-formed bytes are something, not blank
        // A tab is a control character, not a space separator, and needs its own test. The
        // full-width space U+3000 is a separator and counts as blank; a newline is neither and
        // ends the check with false.
        if (c != '\t' && u_charType(c) != U_SPACE_SEPARATOR) return false;
    }
    return true;
}

} // namespace

// Looks only at the fields that the current kind uses, so leftovers from another kind do no harm
// unless the field is shared.
bool RemapTarget::isValid() const {
    switch (kind) {
    case RemapTargetKind::key: return key.keyCode != KeyCombo::unset;
    case RemapTargetKind::modifiers: return mods != 0;
    case RemapTargetKind::sequence: return !keys.empty();
    case RemapTargetKind::steps:
        // A key step must have its key chosen; steps of other kinds are not examined here.
        return !steps.empty() && std::none_of(steps.begin(), steps.end(), [](const AfterStep& s) {
                   return s.kind == AfterStep::Kind::key && !s.key;
               });
    // amount is shared with scroll and move, so 40 pixels left over from a move makes a heading
    // invalid, while the default of 3 is accepted.
    case RemapTargetKind::heading: return amount >= 1 && amount <= 6;
    case RemapTargetKind::menu:
        // A path needs at least a menu-bar title and one item below it, and an empty or blank
        // title anywhere rejects it.
        return menu.size() >= 2 && std::none_of(menu.begin(), menu.end(), isBlankExceptLineBreaks);
    // Only emptiness counts, so a text made of spaces alone is a valid thing to type.
    case RemapTargetKind::text: return !text.empty();
    case RemapTargetKind::palette: return palette.has_value();
    case RemapTargetKind::macro: return macro.has_value();
    default: return true;
    }
}

bool RemapTarget::repeats() const {
    return kind == RemapTargetKind::key || kind == RemapTargetKind::scroll || kind == RemapTargetKind::move;
}

std::string RemapTarget::typedText(std::string_view text, TimePoint now, std::string_view timeZoneId) {
    return AfterStep::expand(text, now, timeZoneId);
}

// --- texts --------------------------------------------------------------------------------------

namespace {

// Counted in grapheme clusters, so a kana or a combined emoji counts as one and is never cut in
// half.
constexpr std::size_t kShownTextLength = 16;
// Markdown stops at level 6; a larger stored amount must not make a huge text.
constexpr std::int64_t kMostHeadingMarks = 6;

std::string replaceAll(std::string s, std::string_view from, std::string_view to) {
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text is not replaced again. The searched text must not be empty, since it would match at
    // every position and the loop would not end.
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

std::string oneLine(std::string s) {
    // Must run before the single breaks below; otherwise each "\r\n" would turn into two spaces
    // instead of one.
    s = replaceAll(std::move(s), "\r\n", " ");
    for (std::string_view lineBreak : {"\n", "\r", "\u2028", "\u2029", "\u0085"}) s = replaceAll(std::move(s), lineBreak, " ");
    return s;
}

std::string shownText(const std::string& text) {
    std::string line = oneLine(text);
    // Exactly 16 characters stay whole; 17 become the first 16 followed by "…".
    if (graphemeCount(line) <= kShownTextLength) return line;
    return graphemePrefix(line, kShownTextLength) + "…";
}

// The button's label without its "クリック": "左クリック" → "左".
std::string buttonWord(ClickButton button) {
    // Both the label and the word to remove are translated, so they match only if the translated
    // label contains the translated word; without a match the full label comes back.
    return replaceAll(label(button), L("クリック"), "");
}

} // namespace

std::string RemapTarget::summary() const { return summary(TargetNames::current()); }

std::string RemapTarget::summary(const TargetNames& names) const {
    switch (kind) {
    case RemapTargetKind::key: return key.text();
    // The combination is built only to reuse its modifier text; key code 0 is a filler.
    case RemapTargetKind::modifiers: return KeyCombo{0, mods}.modifierText();
    case RemapTargetKind::sequence: {
        std::vector<std::string> parts;
        for (const auto& k : keys) parts.push_back(k.text());
        return joined(parts, " → ");
    }
    case RemapTargetKind::steps: {
        std::vector<std::string> parts;
        for (const auto& s : steps) parts.push_back(s.summary());
        return joined(parts, " → ");
    }
    case RemapTargetKind::heading: {
        // Only the marks are limited, the number is shown as stored: 9 gives "9" with six marks, 0
        // gives "0" with one. The lower bound also keeps a negative amount from becoming a huge
        // size in the cast below.
        const auto marks = std::clamp<std::int64_t>(amount, 1, kMostHeadingMarks);
        return L("Markdown の見出し %@（%@）", std::to_string(amount), std::string(static_cast<std::size_t>(marks), '#'));
    }
    case RemapTargetKind::menu: {
        if (menu.empty()) return L("メニューを選ぶ");
        std::vector<std::string> parts;
        for (const auto& title : menu) parts.push_back("「" + title + "」");
        // For the titles ファイル and 保存 this gives "メニューの「ファイル」の「保存」".
        return L("メニューの") + joined(parts, L("の"));
    }
    case RemapTargetKind::text: return L("「%@」を入力", shownText(text));
    case RemapTargetKind::palette: return L("パレット「%@」", names.paletteNameOf(palette));
    case RemapTargetKind::macro: return L("マクロ「%@」", names.macroNameOf(macro));
    case RemapTargetKind::macroFinder: return L("マクロを名前で選ぶ小窓");
    case RemapTargetKind::clipboard: return L("クリップボードの履歴の小窓");
    case RemapTargetKind::system: return label(system);
    case RemapTargetKind::click: return label(button);
    case RemapTargetKind::scroll: return L("%@へ %@行スクロール", label(direction), std::to_string(amount));
    case RemapTargetKind::move: return L("マウスを%@へ %@px", label(direction), std::to_string(amount));
    case RemapTargetKind::window: return L("ウインドウを%@", label(window));
    case RemapTargetKind::present: return label(present);
    case RemapTargetKind::none: return L("何もしない");
    }
    return {};
}

std::string RemapTarget::action(bool hold) const { return action(hold, TargetNames::current()); }

// hold changes the wording of key and click targets only. Each prompt check comes before
// summary(), so an unchosen field never ends up inside a sentence.
std::string RemapTarget::action(bool hold, const TargetNames& names) const {
    switch (kind) {
    case RemapTargetKind::key:
        if (key.keyCode == KeyCombo::unset) return L("（送るキーを選択してください）");
        return hold ? L("%@ を押したままにする", key.text()) : L("%@ を送る", key.text());
    case RemapTargetKind::modifiers:
        if (mods == 0) return L("（修飾キーを選択してください）");
        return L("%@ を足す", summary(names));
    case RemapTargetKind::sequence:
    case RemapTargetKind::steps:
        // isValid() also catches a list that has entries but contains a key step without a key,
        // which a test for emptiness would miss.
        if (!isValid()) return L("（送るキーを選択してください）");
        return L("%@ を順に送る", summary(names));
    case RemapTargetKind::heading:
        return L("Markdown の見出し %@ を付ける（付いていれば外す）", std::to_string(amount));
    case RemapTargetKind::menu:
        if (menu.empty()) return L("（メニューを選択してください）");
        return summary(names) + L("を選ぶ");
    case RemapTargetKind::text:
        if (text.empty()) return L("（入力する文字を入れてください）");
        return summary(names) + L("する");
    case RemapTargetKind::palette:
        if (!palette) return L("（パレットを選択してください）");
        return summary(names) + L("を出す");
    case RemapTargetKind::macro:
        if (!macro) return L("（マクロを選択してください）");
        return summary(names) + L("を動かす");
    case RemapTargetKind::macroFinder:
    case RemapTargetKind::clipboard: return summary(names) + L("を出す");
    case RemapTargetKind::system: return sentence(system);
    case RemapTargetKind::click:
        // Forward and back are handled before hold is looked at, so they read the same either way;
        // their labels have no "クリック" for buttonWord() to remove.
        if (button == ClickButton::forward) return L("マウスの「進む」ボタンを押す");
        if (button == ClickButton::back) return L("マウスの「戻る」ボタンを押す");
        return hold ? L("マウスの%@ボタンを押したままにする", buttonWord(button)) : L("%@する", label(button));
    case RemapTargetKind::scroll: return summary(names) + L("する");
    // The leading space separates the verb from the unit: "マウスを下へ 3px 動かす".
    case RemapTargetKind::move: return summary(names) + L(" 動かす");
    case RemapTargetKind::window: return sentence(window);
    case RemapTargetKind::present: return sentence(present);
    case RemapTargetKind::none: return L("何もしない");
    }
    return {};
}

// --- JSON ---------------------------------------------------------------------------------------

namespace {
// Both directions use this table, so a field added to RemapTarget must be added here or it is lost
// on saving. The strings are the stored names, and changing one breaks the match with saved
// documents. Fields that the current kind ignores are listed too, which lets them be stored along
// with the rest.
constexpr auto kTargetFields = jsonFields(
    field("kind", &RemapTarget::kind),
    field("key", &RemapTarget::key),
    field("mods", &RemapTarget::mods),
    field("keys", &RemapTarget::keys),
    field("steps", &RemapTarget::steps),
    field("text", &RemapTarget::text),
    field("system", &RemapTarget::system),
    field("button", &RemapTarget::button),
    field("direction", &RemapTarget::direction),
    field("amount", &RemapTarget::amount),
    field("menu", &RemapTarget::menu),
    field("palette", &RemapTarget::palette),
    field("macro", &RemapTarget::macro),
    field("window", &RemapTarget::window),
    field("present", &RemapTarget::present));
} // namespace

RemapTarget JsonTraits<RemapTarget>::read(const JsonValue& v) { return kTargetFields.read(v); }

Json JsonTraits<RemapTarget>::write(const RemapTarget& t) { return kTargetFields.write(t); }

} // namespace varnok
