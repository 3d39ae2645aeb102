#pragma once
// The program's one palette. Every colour is a light and a dark value resolved where it is drawn,
// so one paint routine looks right in both looks; switching the look restyles every open window.

#include "base/Subscription.h"

#include <QColor>

#include <cstdint>
#include <functional>
#include <optional>

class QPalette;

namespace varnok {

namespace platform {
class Appearance;
}

enum class Look { light, dark };

// An sRGB colour from 0xRRGGBB; the top byte is ignored.
QColor hexColor(std::uint32_t hex, double alpha = 1);

struct Rgba {
    std::uint32_t hex = 0;
    double alpha = 1;
    QColor color() const { return hexColor(hex, alpha); }
    bool operator==(const Rgba&) const = default;
};

struct ColorPair {
    Rgba light;
    Rgba dark;

    QColor resolve(Look look) const { return (look == Look::dark ? dark : light).color(); }
    // In the look the program currently shows.
    QColor now() const;
    operator QColor() const { return now(); }
    bool operator==(const ColorPair&) const = default;
};

constexpr ColorPair pair(Rgba light, Rgba dark) { return {light, dark}; }

namespace Theme {

inline constexpr double radius = 6;

// The window background; the views' ground is the very same pair.
inline constexpr ColorPair groundNS = pair({0xFFFFFF}, {0x1F2226});
inline constexpr ColorPair ground = groundNS;
inline constexpr ColorPair surface = pair({0xF1F2F4}, {0x2A2E33});
inline constexpr ColorPair hover = pair({0xE6E8EB}, {0x343940});
inline constexpr ColorPair line = pair({0xD9DCE0}, {0x3D434A});
inline constexpr ColorPair ink = pair({0x1D2329}, {0xE8EAED});
inline constexpr ColorPair sub = pair({0x5D6670}, {0xA7AFB8});
inline constexpr ColorPair accent = pair({0x2C4A6B}, {0x9DB8D3});
inline constexpr ColorPair accentInk = pair({0xFFFFFF}, {0x12202E});
inline constexpr ColorPair accentSoft = pair({0x2C4A6B, 0.07}, {0x9DB8D3, 0.14});
inline constexpr ColorPair stripe = pair({0x1D2329, 0.025}, {0xE8EAED, 0.03});
inline constexpr ColorPair good = pair({0x2B7A56}, {0x72C99D});
inline constexpr ColorPair goodSoft = pair({0xE4F2EA}, {0x72C99D, 0.14});
inline constexpr ColorPair warn = pair({0x8A6000}, {0xE0B452});
inline constexpr ColorPair warnSoft = pair({0xFBF0D6}, {0xE0B452, 0.14});
inline constexpr ColorPair stop = pair({0xA33D3D}, {0xE59292});
inline constexpr ColorPair stopSoft = pair({0xF7E5E5}, {0xE59292, 0.12});

// The look being shown: the forced one, else the desktop's.
Look look();
// None follows the desktop. Restyles every open window when the shown look changes.
void force(std::optional<Look> forced);
std::optional<Look> forced();

// The desktop's look as last read; "system" under the offscreen platform is light.
Look systemLook();
// Called by the desktop watcher (and tests) when the desktop's setting changes.
void setSystemLook(Look look);
// Reads the desktop's setting now and starts following its changes (none: the palette tells).
// Needs a QApplication.
void watchSystem(platform::Appearance* desktop = nullptr);

// The text colour of the desktop's own panels, where the tray icon sits: the ink of the desktop's
// look (the portal's colour scheme where present, else the palette), whatever look is forced.
QColor desktopInk();
// Runs after the desktop's look changed, forced look or not.
Subscription onDesktopChange(std::function<void()> fn);

// The application palette for a look, for the standard widgets (check boxes, fields, scroll bars).
QPalette palette(Look look);

// Runs after the shown look changed, once the application palette is in place.
Subscription onChange(std::function<void()> fn);

} // namespace Theme
} // namespace varnok
