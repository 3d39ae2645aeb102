/*
 * Holds the fixed facts about each feature: its translated texts, its icon, the width its pane
 * needs and its place in the order. The texts are looked up through L at each call, so nothing is
 * kept here. order and largestMinPaneWidth work from the list of cases instead of a switch, so
 * they follow when a feature is added there; the switches need a new case by hand.
 */
#include "settings/Feature.h"

#include "base/L10n.h"

#include <algorithm>

namespace varnok {

std::string label(Feature f) {
    switch (f) {
    case Feature::swap: return L("キーの入れ替え");
    case Feature::launcher: return L("ランチャー");
    case Feature::remap: return L("キーの割り当て");
    case Feature::palette: return L("パレット");
    case Feature::macro: return L("マクロ");
    case Feature::window: return L("ウインドウ");
    case Feature::present: return L("プレゼン");
    case Feature::clipboard: return L("クリップボード");
    }
    // Reached for a value without a case above: the label falls back to the stored name, where
    // purpose and onboardingNote give an empty string.
    return std::string(caseName(f));
}

std::string purpose(Feature f) {
    switch (f) {
    case Feature::swap: return L("キーを別のキー・修飾キーに変える（ハイパーキー・英数／かなの入れ替えなど）");
    case Feature::launcher: return L("キーでアプリを開く");
    case Feature::remap: return L("キーで動作を呼ぶ。パレット・マクロ・プレゼンのキーもここで動く");
    case Feature::palette: return L("キーで小窓を出して、項目を選ぶ");
    case Feature::macro: return L("手順をまとめて動かす。時刻・フォルダ・略語・メニューバーからも動く");
    case Feature::window: return L("修飾キーとドラッグでウインドウを動かす・端へ寄せる・キーで並べる");
    case Feature::present: return L("画面に描く・ホワイトボード・カーソルの強調・タイマー");
    case Feature::clipboard: return L("コピーした文字と画像を覚えて、小窓から貼る");
    }
    return {};
}

std::string onboardingNote(Feature f) {
    switch (f) {
    case Feature::swap: return L("キーを別のキー・修飾キーに変える");
    case Feature::launcher: return L("ハイパーキー＋文字などで、アプリを開く");
    case Feature::remap: return L("キーで文字・メニュー・マクロを呼ぶ");
    case Feature::palette: return L("定型文や場所を、キーで出す小窓から選ぶ");
    case Feature::macro: return L("開く・キーを送る・待つ、をまとめて動かす");
    case Feature::window: return L("ウインドウを端に寄せる・並べる");
    case Feature::present: return L("カーソルの強調・画面に描く・タイマー");
    case Feature::clipboard: return L("コピーしたものの履歴から貼る");
    }
    return {};
}

// The names are identifiers for the icon font and so are not translated. The view points at string
// literals, which live as long as the program.
std::string_view icon(Feature f) {
    switch (f) {
    case Feature::swap: return "swap_horiz";
    case Feature::launcher: return "keyboard_command_key";
    case Feature::remap: return "keyboard";
    case Feature::palette: return "list";
    case Feature::macro: return "account_tree";
    case Feature::window: return "open_with";
    case Feature::present: return "co_present";
    case Feature::clipboard: return "content_paste";
    }
    return {};
}

double minPaneWidth(Feature f) {
    switch (f) {
    case Feature::swap: return 670;
    case Feature::launcher: return 410;
    case Feature::remap: return 730;
    case Feature::palette: return 830;
    case Feature::macro: return 870;
    case Feature::window: return 730;
    case Feature::present: return 740;
    case Feature::clipboard: return 640;
    }
    // Zero leaves the maximum in largestMinPaneWidth unchanged.
    return 0;
}

// The index is the distance from the start of the case list: swap gives 0 and macro 4. A value not
// in the list gives the list's size, one past the last valid position.
int order(Feature f) {
    const auto all = allCases<Feature>();
    return static_cast<int>(std::find(all.begin(), all.end(), f) - all.begin());
}

// With the widths above the result is 870, from the macro pane. Raising another pane beyond that
// also raises the main window's minimum.
double largestMinPaneWidth() {
    double widest = 0;
    for (Feature f : allCases<Feature>()) widest = std::max(widest, minPaneWidth(f));
    return widest;
}

// Falls back to the stored case name, as the feature label does.
std::string label(ViewMode m) {
    switch (m) {
    case ViewMode::list: return L("一覧");
    case ViewMode::keyboard: return L("キーボード");
    }
    return std::string(caseName(m));
}

} // namespace varnok
