#pragma once
// The window feature's settings: dragging other applications' windows with modifier keys, how the
// grab, raise, resize and edge snapping behave, and which applications are left alone. Kept in
// "window-settings.json" in the configuration folder of the current place; the settings backup
// embeds the same object.

#include "base/EnumCases.h"
#include "base/JsonFwd.h"
#include "store/Store.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace varnok {

// Which corner a resize drag moves.
enum class ResizeCorner { bottomRight, nearest };

template <>
struct EnumCases<ResizeCorner> {
    static constexpr std::array<std::pair<ResizeCorner, std::string_view>, 2> cases{{
        {ResizeCorner::bottomRight, "bottomRight"},
        {ResizeCorner::nearest, "nearest"},
    }};
};

std::string label(ResizeCorner corner);

struct WindowSettings {
    // Whether a grabbed window comes to the front. Never stored itself: it is the pair raise and
    // raiseSameApp.
    enum class RaiseMode { never, sameApp, always };

    static constexpr const char* fileName = "window-settings.json";

    bool move = false;
    bool resize = false;
    std::uint32_t moveMods = 0x1200;     // control shift, Carbon bits
    std::uint32_t resizeMods = 0x1100;   // control command
    bool raise = false;
    bool raiseSameApp = true;
    std::map<std::string, std::string> excluded;   // bundle identifier → name without ".app"
    bool hover = true;
    ResizeCorner corner = ResizeCorner::bottomRight;
    bool snap = true;
    bool snapWide = true;
    bool resizeLive = true;

    bool operator==(const WindowSettings&) const = default;

    RaiseMode raiseMode() const;
    void setRaiseMode(RaiseMode mode);
    // frontPID is none when the frontmost application is not known.
    static bool shouldRaise(const WindowSettings& settings, std::int32_t windowPID, std::optional<std::int32_t> frontPID);

    // The message that makes these settings unusable; none when they can be used.
    std::optional<std::string> problem() const;
    bool anyOn() const { return move || resize; }

    // --- the file ---
    // In the folder of the current place, worked out at each call.
    static std::filesystem::path file(const Store& store);
    // None for a missing file; failed for a file that has not arrived or does not read.
    static Loaded<WindowSettings> load(const Store& store, const std::filesystem::path& file);
    static Loaded<WindowSettings> load(const Store& store) { return load(store, file(store)); }
    // Throws StoreError for a file that has not arrived, FileError when writing fails.
    void save(const Store& store, const std::filesystem::path& file) const;
    void save(const Store& store) const { save(store, file(store)); }

    // Every key that is there replaces its default; a key of the wrong type fails the document,
    // except "corner", which falls back to bottomRight.
    static WindowSettings decode(std::string_view text);
};

template <>
struct EnumCases<WindowSettings::RaiseMode> {
    static constexpr std::array<std::pair<WindowSettings::RaiseMode, std::string_view>, 3> cases{{
        {WindowSettings::RaiseMode::never, "never"},
        {WindowSettings::RaiseMode::sameApp, "sameApp"},
        {WindowSettings::RaiseMode::always, "always"},
    }};
};

std::string label(WindowSettings::RaiseMode mode);

template <>
struct JsonTraits<WindowSettings> {
    static WindowSettings read(const JsonValue& v);
    static Json write(const WindowSettings& s);
};

} // namespace varnok
