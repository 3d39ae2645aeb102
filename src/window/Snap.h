#pragma once
// Edge snapping: the zones along outer screen edges and in corners, the screens as a drag sees them,
// the zone and frame arithmetic, and the memory of snapped windows that gives a window its earlier
// size back. Top-left rectangles throughout.

#include "base/EnumCases.h"
#include "base/L10n.h"
#include "platform/AXWindows.h"
#include "platform/Screens.h"

#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace varnok {

enum class SnapZone { leftHalf, rightHalf, maximize, topLeft, topRight, bottomLeft, bottomRight };

template <>
struct EnumCases<SnapZone> {
    static constexpr std::array<std::pair<SnapZone, std::string_view>, 7> cases{{
        {SnapZone::leftHalf, "leftHalf"},
        {SnapZone::rightHalf, "rightHalf"},
        {SnapZone::maximize, "maximize"},
        {SnapZone::topLeft, "topLeft"},
        {SnapZone::topRight, "topRight"},
        {SnapZone::bottomLeft, "bottomLeft"},
        {SnapZone::bottomRight, "bottomRight"},
    }};
};

std::string label(SnapZone zone);

struct SnapScreen {
    platform::Rect full;
    platform::Rect visible;
    bool operator==(const SnapScreen&) const = default;
    // The displays in the platform's order (their frames are top-left already).
    static std::vector<SnapScreen> current(const platform::Screens& screens);
};

namespace SnapGeometry {

inline constexpr double corner = 40;

struct Hit {
    SnapZone zone;
    std::size_t screen = 0;
    bool operator==(const Hit&) const = default;
};
// screens: the full frames, in the order of SnapScreen::current.
std::optional<Hit> zone(platform::Point cursor, const std::vector<platform::Rect>& screens, bool wide);
platform::Rect frame(SnapZone zone, const platform::Rect& visible);
// The original size under the pointer, which keeps its relative place across and its distance from
// the top (but stays 10 points above the bottom).
platform::Rect unsnapped(const platform::Rect& current, const platform::Rect& original, platform::Point cursor);

} // namespace SnapGeometry

// Windows a drag snapped, with their frames from before the first snap; at most 50. Written from the
// drag's queue and read on the main thread: every call holds the lock for its whole run.
class SnapMemory {
public:
    static constexpr std::size_t limit = 50;

    explicit SnapMemory(platform::AXWindows& ax) : ax_(ax) {}

    void remember(platform::AXElement window, const platform::Rect& original, const platform::Rect& snapped);
    // For the restore action: the earlier frame, and the window forgotten.
    std::optional<platform::Rect> original(platform::AXElement window);
    // For a drag: the earlier frame when the window still stands where the snap put it (within 2
    // points); the window is forgotten either way.
    std::optional<platform::Rect> takeIfSnapped(platform::AXElement window, const platform::Rect& now);
    void clear();
    std::size_t count() const;

private:
    struct Entry {
        platform::AXElement win;
        std::int32_t pid = 0;
        platform::Rect original;
        platform::Rect snapped;
    };
    platform::AXWindows& ax_;
    mutable std::mutex lock_;
    std::vector<Entry> entries_;
};

} // namespace varnok
