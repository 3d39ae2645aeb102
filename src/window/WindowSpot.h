#pragma once
// Where a macro step or a palette item puts the front window of an application. Stored by case
// name. Most spots are a window action under another name; the first three are placed by the
// arranger itself.

#include "base/EnumCases.h"
#include "window/WindowAction.h"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace varnok {

enum class WindowSpot {
    browser,
    topLeft,
    center,
    leftHalf,
    rightHalf,
    full,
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
    nextScreen,
    restore,
};

template <>
struct EnumCases<WindowSpot> {
    static constexpr std::array<std::pair<WindowSpot, std::string_view>, 19> cases{{
        {WindowSpot::browser, "browser"},
        {WindowSpot::topLeft, "topLeft"},
        {WindowSpot::center, "center"},
        {WindowSpot::leftHalf, "leftHalf"},
        {WindowSpot::rightHalf, "rightHalf"},
        {WindowSpot::full, "full"},
        {WindowSpot::topHalf, "topHalf"},
        {WindowSpot::bottomHalf, "bottomHalf"},
        {WindowSpot::topLeftQuarter, "topLeftQuarter"},
        {WindowSpot::topRightQuarter, "topRightQuarter"},
        {WindowSpot::bottomLeftQuarter, "bottomLeftQuarter"},
        {WindowSpot::bottomRightQuarter, "bottomRightQuarter"},
        {WindowSpot::leftThird, "leftThird"},
        {WindowSpot::centerThird, "centerThird"},
        {WindowSpot::rightThird, "rightThird"},
        {WindowSpot::leftTwoThirds, "leftTwoThirds"},
        {WindowSpot::rightTwoThirds, "rightTwoThirds"},
        {WindowSpot::nextScreen, "nextScreen"},
        {WindowSpot::restore, "restore"},
    }};
};

// The window action that carries the spot out; none for browser, topLeft and center, which the
// arranger places itself (center keeps the window's size, unlike the action of that name).
std::optional<WindowAction> action(WindowSpot s);

std::string label(WindowSpot s);       // in lists
std::string tileLabel(WindowSpot s);   // on the picker's tiles
std::string note(WindowSpot s);        // the short line under a tile

struct WindowSpotSection {
    std::string title;
    std::vector<WindowSpot> spots;
    int columns = 0;

    bool operator==(const WindowSpotSection&) const = default;
};

// The tile picker's groups in display order; every spot is in exactly one.
std::vector<WindowSpotSection> windowSpotSections();

} // namespace varnok
