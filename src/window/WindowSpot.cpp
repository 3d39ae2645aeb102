/*
 * Supplies the texts, the matching window action and the picker's grouping for each spot. action
 * is the hub: label and tileLabel handle the specially named spots themselves and borrow the other
 * texts from the action it returns.
 */
#include "window/WindowSpot.h"

namespace varnok {

std::optional<WindowAction> action(WindowSpot s) {
    switch (s) {
    case WindowSpot::browser:
    case WindowSpot::topLeft:
    // center must be listed here, since WindowAction has a case of the same name that the lookup
    // below would find.
    case WindowSpot::center: return std::nullopt;
    case WindowSpot::full: return WindowAction::maximize;
    // The match is by case name, so a spot and its action must keep identical names; renaming only
    // one would turn the result into none.
    default: return caseNamed<WindowAction>(caseName(s));
    }
}

std::string label(WindowSpot s) {
    switch (s) {
    case WindowSpot::browser: return L("右寄りに大きく");
    case WindowSpot::topLeft: return L("左上から");
    case WindowSpot::center: return L("中央");
    case WindowSpot::full: return L("画面いっぱい");
    default:
        if (auto a = action(s)) return label(*a);
        // A spot without an action shows its stored case name rather than an empty label.
        return std::string(caseName(s));
    }
}

std::string tileLabel(WindowSpot s) {
    switch (s) {
    case WindowSpot::browser:
    case WindowSpot::topLeft:
    case WindowSpot::center:
    case WindowSpot::full: return label(s);
    default:
        if (auto a = action(s)) return tileLabel(*a);
        return label(s);
    }
}

std::string note(WindowSpot s) {
    switch (s) {
    case WindowSpot::browser: return L("幅・高さ 80%");
    case WindowSpot::topLeft:
    case WindowSpot::center: return L("大きさはそのまま");
    case WindowSpot::nextScreen: return L("大きさの割合を保つ");
    case WindowSpot::restore: return L("置く前の形へ");
    default: return L("使える範囲で");
    }
}

std::vector<WindowSpotSection> windowSpotSections() {
    using S = WindowSpot;
    // The number closing each group is its column count; the five thirds at 3 columns take two
    // rows.
    return {
        {L("よく使う置き方"), {S::browser, S::topLeft, S::center, S::full}, 2},
        {L("半分"), {S::leftHalf, S::rightHalf, S::topHalf, S::bottomHalf}, 4},
        {L("4分の1"), {S::topLeftQuarter, S::topRightQuarter, S::bottomLeftQuarter, S::bottomRightQuarter}, 4},
        {L("3分の1・3分の2"), {S::leftThird, S::centerThird, S::rightThird, S::leftTwoThirds, S::rightTwoThirds}, 3},
        {L("そのほか"), {S::nextScreen, S::restore}, 2},
    };
}

} // namespace varnok
