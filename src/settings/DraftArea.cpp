/*
 * Maps a draft area to its feature and to the translated texts of its add popover. label reuses
 * the feature's own name, while the other texts are chosen here by area. The switches have no
 * default, so a compiler can warn when a new area lacks a case; the return behind each one serves
 * values outside the enum.
 */
#include "settings/DraftArea.h"

#include "base/L10n.h"

namespace varnok {

Feature feature(DraftArea area) {
    switch (area) {
    case DraftArea::swap: return Feature::swap;
    case DraftArea::launcher: return Feature::launcher;
    case DraftArea::remap: return Feature::remap;
    case DraftArea::palette: return Feature::palette;
    }
    // Feature has no empty value, so an area outside the enum counts as swap.
    return Feature::swap;
}

// feature() returns a Feature, so the outer call picks the Feature overload and does not recurse.
std::string label(DraftArea area) { return label(feature(area)); }

std::string addTitle(DraftArea area) {
    switch (area) {
    case DraftArea::swap: return L("入れ替えを追加");
    case DraftArea::launcher: return L("アプリを追加");
    case DraftArea::remap: return L("割り当てを追加");
    case DraftArea::palette: return L("パレットを追加");
    }
    return {};
}

std::string manualLabel(DraftArea area) {
    // Palette has its own wording, since a palette is made rather than picked. An area added later
    // gets the other wording without a compiler warning.
    return area == DraftArea::palette ? L("自分で作る") : L("自分で選ぶ");
}

std::string manualNote(DraftArea area) {
    switch (area) {
    case DraftArea::swap: return L("キーと、代わりに送るキーを選ぶ");
    case DraftArea::launcher: return L("アプリとキーを選ぶ");
    case DraftArea::remap: return L("キーと動作を選ぶ");
    case DraftArea::palette: return L("名前を付けて、項目を足す");
    }
    return {};
}

std::string manualText(DraftArea area) {
    switch (area) {
    case DraftArea::swap: return L("元のキーと、代わりに送るキー・修飾キーを選びます。");
    case DraftArea::launcher: return L("開くアプリと、押すキーを選びます。");
    case DraftArea::remap: return L("キーと、そのキーで行う動作を選びます。");
    case DraftArea::palette: return L("名前を付けて空のパレットを作り、「項目を追加」で中身を足します。");
    }
    return {};
}

std::string manualButton(DraftArea area) {
    switch (area) {
    case DraftArea::swap: return L("キーを選ぶ…");
    case DraftArea::launcher: return L("アプリを選ぶ…");
    case DraftArea::remap: return L("キーと動作を選ぶ…");
    case DraftArea::palette: return L("名前を付ける…");
    }
    return {};
}

std::string example(DraftArea area) {
    switch (area) {
    case DraftArea::swap: return L("例: 右⌘ を単独で押したら「かな」、左⌘ を単独で押したら「英数」");
    case DraftArea::launcher: return L("例: ⌃⌥⇧⌘ と頭文字で、Obsidian・Joplin・Notion を開く");
    case DraftArea::remap: return L("例: Obsidian で ⌃⇧T を押したら、今日の日付を入れる");
    case DraftArea::palette: return L("例: よく使う挨拶文を5つ入れた「メールの文面」のパレット");
    }
    return {};
}

} // namespace varnok
