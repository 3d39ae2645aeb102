#pragma once
// The window placements that keys, macro steps and palette items ask for. Stored by case name.
//
// Everything the texts need is inline here, on base alone, so that the settings layer's window
// spots can reuse the labels without linking the window feature.

#include "base/EnumCases.h"
#include "base/L10n.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace varnok {

enum class WindowAction {
    leftHalf,
    rightHalf,
    topHalf,
    bottomHalf,
    topLeftQuarter,
    topRightQuarter,
    bottomLeftQuarter,
    bottomRightQuarter,
    leftThird,
    centerThird,
    rightThird,
    leftTwoThirds,
    rightTwoThirds,
    center,
    maximize,
    nextScreen,
    restore,
};

template <>
struct EnumCases<WindowAction> {
    static constexpr std::array<std::pair<WindowAction, std::string_view>, 17> cases{{
        {WindowAction::leftHalf, "leftHalf"},
        {WindowAction::rightHalf, "rightHalf"},
        {WindowAction::topHalf, "topHalf"},
        {WindowAction::bottomHalf, "bottomHalf"},
        {WindowAction::topLeftQuarter, "topLeftQuarter"},
        {WindowAction::topRightQuarter, "topRightQuarter"},
        {WindowAction::bottomLeftQuarter, "bottomLeftQuarter"},
        {WindowAction::bottomRightQuarter, "bottomRightQuarter"},
        {WindowAction::leftThird, "leftThird"},
        {WindowAction::centerThird, "centerThird"},
        {WindowAction::rightThird, "rightThird"},
        {WindowAction::leftTwoThirds, "leftTwoThirds"},
        {WindowAction::rightTwoThirds, "rightTwoThirds"},
        {WindowAction::center, "center"},
        {WindowAction::maximize, "maximize"},
        {WindowAction::nextScreen, "nextScreen"},
        {WindowAction::restore, "restore"},
    }};
};

inline std::string label(WindowAction a) {
    switch (a) {
    case WindowAction::leftHalf: return L("左半分");
    case WindowAction::rightHalf: return L("右半分");
    case WindowAction::topHalf: return L("上半分");
    case WindowAction::bottomHalf: return L("下半分");
    case WindowAction::topLeftQuarter: return L("左上の4分の1");
    case WindowAction::topRightQuarter: return L("右上の4分の1");
    case WindowAction::bottomLeftQuarter: return L("左下の4分の1");
    case WindowAction::bottomRightQuarter: return L("右下の4分の1");
    case WindowAction::leftThird: return L("左の3分の1");
    case WindowAction::centerThird: return L("中央の3分の1");
    case WindowAction::rightThird: return L("右の3分の1");
    case WindowAction::leftTwoThirds: return L("左の3分の2");
    case WindowAction::rightTwoThirds: return L("右の3分の2");
    case WindowAction::center: return L("中央");
    case WindowAction::maximize: return L("いっぱい");
    case WindowAction::nextScreen: return L("次の画面へ");
    case WindowAction::restore: return L("元に戻す");
    }
    return std::string(caseName(a));
}

// The shorter text of a tile; only the quarters differ from the label.
inline std::string tileLabel(WindowAction a) {
    switch (a) {
    case WindowAction::topLeftQuarter: return L("左上");
    case WindowAction::topRightQuarter: return L("右上");
    case WindowAction::bottomLeftQuarter: return L("左下");
    case WindowAction::bottomRightQuarter: return L("右下");
    default: return label(a);
    }
}

// What a rule with this action does, as one sentence.
inline std::string sentence(WindowAction a) {
    switch (a) {
    case WindowAction::maximize: return L("前のウインドウを画面いっぱいにする");
    case WindowAction::nextScreen: return L("前のウインドウを次の画面へ移す");
    case WindowAction::restore: return L("前のウインドウを、並べる前の位置と大きさに戻す");
    default: return L("前のウインドウを%@に置く", label(a));
    }
}

struct WindowActionSection {
    std::string title;
    std::vector<WindowAction> actions;
    int columns = 0;   // tiles per row where the group is shown as tiles

    bool operator==(const WindowActionSection&) const = default;
};

// The groups in which the actions are offered, in display order. Titles follow the current
// localisation, so they are made at each call.
std::vector<WindowActionSection> windowActionSections();

} // namespace varnok
