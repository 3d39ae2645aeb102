/*
 * Works out where the palette panel opens and how high it may be, and keeps each palette's last
 * place in the user defaults. The stored choice, the pointer and the saved place go into frame,
 * which holds the wanted point within a screen's visible area. Stored places count y upward and
 * frames count it downward, so a place must pass through position before save, and frame itself
 * turns it back with origin.
 */
#include "palette/PalettePlacement.h"

#include "base/Json.h"
#include "base/L10n.h"
#include "platform/UserDefaults.h"

#include <algorithm>

namespace varnok::PalettePlaces {

namespace {

// The height that turns top-left y into bottom-left y: the primary screen's.
double primaryHeight(const Screens& screens) {
    // With the first display at y 0 and 900 high, a frame at y 100 is kept as top 800, and origin
    // turns 800 back into 100.
    return screens.displays.empty() ? 0 : screens.displays.front().frame.y + screens.displays.front().frame.height;
}

std::optional<platform::Display> screenAt(const Screens& screens, platform::Point p) {
    for (const platform::Display& d : screens.displays)
        if (d.frame.contains(p)) return d;
    // A point on no display, as when a saved place lay on a monitor since unplugged, falls to the
    // main screen, which may itself be none.
    return screens.main;
}

platform::Point inside(platform::Point at, const std::optional<platform::Display>& screen, double w, double h) {
    if (!screen) return at;
    const platform::Rect& v = screen->visibleFrame;
    // In a visible area from x 0 to 1000, a panel 340 wide wanted at 900 lands at 652. One too big
    // for the area runs over its left and bottom edges.
    return {std::min(v.x + v.width - w - margin, std::max(at.x, v.x + margin)),
            std::max(v.y + margin, std::min(at.y, v.y + v.height - h - margin))};
}

// Every value an array of numbers, as the dictionary must be to be read at all.
std::optional<Json> positions(const platform::UserDefaults& defaults) {
    auto dict = defaults.dictionary(positionsKey);
    if (!dict || !dict->is_object()) return std::nullopt;
    for (const auto& [id, value] : dict->items()) {
        if (!value.is_array()) return std::nullopt;
        for (const Json& n : value)
            if (!n.is_number()) return std::nullopt;
    }
    return dict;
}

} // namespace

std::string label(PalettePlacement placement) {
    switch (placement) {
    case PalettePlacement::mouse: return L("マウスの所");
    case PalettePlacement::center: return L("画面の中央");
    case PalettePlacement::last: return L("最後に置いた所");
    }
    return {};
}

PalettePlacement current(const platform::UserDefaults& defaults) {
    const auto stored = defaults.string(key);
    if (stored == "center") return PalettePlacement::center;
    if (stored == "last") return PalettePlacement::last;
    return PalettePlacement::mouse;
}

std::optional<Position> saved(const platform::UserDefaults& defaults, const Uuid& palette) {
    const auto dict = positions(defaults);
    if (!dict) return std::nullopt;
    const auto it = dict->find(palette.string());
    // An array of numbers with the wrong count loses only this palette's place; the other entries
    // stay readable.
    if (it == dict->end() || it->size() != 2) return std::nullopt;
    return Position{(*it)[0].get<double>(), (*it)[1].get<double>()};
}

void save(platform::UserDefaults& defaults, const Uuid& palette, Position at) {
    // Starting from the stored dictionary keeps the other palettes' places, since setDictionary is
    // handed the whole of it.
    Json dict = positions(defaults).value_or(Json::object());
    dict[palette.string()] = Json::array({at.x, at.top});
    defaults.setDictionary(positionsKey, dict);
}

double height(double fitting, bool detail, const std::optional<platform::Display>& main) {
    // A visible area 300 high gives a limit of 284, which cuts even the 340 asked for with the
    // detail column.
    const double limit = main ? std::min(maxHeight, main->visibleFrame.height - screenGap) : maxHeight;
    return std::min(limit, std::max(fitting, detail ? minDetailHeight : minHeight));
}

Position position(const platform::Rect& frame, const Screens& screens) {
    return {frame.x, primaryHeight(screens) - frame.y};
}

platform::Point origin(Position at, const Screens& screens) { return {at.x, primaryHeight(screens) - at.top}; }

platform::Rect frame(PalettePlacement placement, const Screens& screens, platform::Point pointer,
                     std::optional<Position> saved, double width, double height) {
    const platform::Point byPointer{pointer.x + pointerGap, pointer.y + pointerGap};
    platform::Point at = byPointer;
    // With nothing saved yet, "last" fails this test and ends in the pointer's branch below.
    if (placement == PalettePlacement::last && saved) {
        const platform::Point top = origin(*saved, screens);
        at = inside(top, screenAt(screens, top), width, height);
    } else if (placement == PalettePlacement::center) {
        // Without a main screen the point by the pointer stands as it is, held to no margin.
        if (screens.main) {
            const platform::Point mid = screens.main->visibleFrame.center();
            at = inside({mid.x - width / 2, mid.y - height / 2}, screens.main, width, height);
        }
    } else {
        // The screen is looked up by the pointer itself, because the point moved by the gap may
        // already lie on the next display.
        at = inside(byPointer, screenAt(screens, pointer), width, height);
    }
    return {at.x, at.y, width, height};
}

} // namespace varnok::PalettePlaces
