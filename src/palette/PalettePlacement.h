#pragma once
// Where the palette panel opens ("palettePlacement": by the pointer, in the middle of the main
// screen, or where that palette last stood) and the memory of those places ("palettePositions":
// each palette's left x and top y, up from the primary screen's bottom, as the other Macs keep
// them). The arithmetic works in the seam's top-left frames. Main thread.

#include "base/EnumCases.h"
#include "base/Uuid.h"
#include "platform/Screens.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace varnok {

namespace platform {
class UserDefaults;
}

enum class PalettePlacement { mouse, center, last };

template <>
struct EnumCases<PalettePlacement> {
    using P = PalettePlacement;
    static constexpr std::array<std::pair<P, std::string_view>, 3> cases{{
        {P::mouse, "mouse"}, {P::center, "center"}, {P::last, "last"},
    }};
};

namespace PalettePlaces {

inline constexpr const char* key = "palettePlacement";
inline constexpr const char* positionsKey = "palettePositions";
inline constexpr double margin = 8;
inline constexpr double pointerGap = 2;
inline constexpr double minHeight = 80;
inline constexpr double minDetailHeight = 340;
inline constexpr double maxHeight = 560;
inline constexpr double screenGap = 16;

std::string label(PalettePlacement placement);
// Anything but "center" and "last" is the pointer.
PalettePlacement current(const platform::UserDefaults& defaults);

// The point (left x, top y up from the primary screen's bottom) the palette's panel last closed at.
struct Position {
    double x = 0;
    double top = 0;
    bool operator==(const Position&) const = default;
};
// None when absent, or when the dictionary holds a value that is no array of numbers.
std::optional<Position> saved(const platform::UserDefaults& defaults, const Uuid& palette);
// An unreadable dictionary is replaced by one holding this entry alone.
void save(platform::UserDefaults& defaults, const Uuid& palette, Position at);

// The fitting height raised to the least (more with the detail column) and cut to the greatest the
// main screen allows; the limit wins.
double height(double fitting, bool detail, const std::optional<platform::Display>& main);

struct Screens {
    std::vector<platform::Display> displays;   // the primary first
    std::optional<platform::Display> main;
};
// The panel's frame for a size: the placement's origin kept 8 points inside the visible area of
// its screen (the right and top margins winning); unchanged without such a screen.
platform::Rect frame(PalettePlacement placement, const Screens& screens, platform::Point pointer,
                     std::optional<Position> saved, double width, double height);
// A top-left frame's left and top as "palettePositions" keeps them, and back.
Position position(const platform::Rect& frame, const Screens& screens);
platform::Point origin(Position at, const Screens& screens);

} // namespace PalettePlaces

} // namespace varnok
