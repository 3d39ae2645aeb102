#pragma once
// One launcher entry: a system-wide key that opens an application (optionally a file with it),
// pressed once, twice or three times, and the steps played in the application afterwards.
// The user's entries are the document "entries.json", one array in the user's order.

#include "base/EnumCases.h"
#include "base/JsonFwd.h"
#include "base/Uuid.h"
#include "settings/AfterStep.h"
#include "settings/KeyCombo.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace varnok {

namespace platform { class AppDirectory; }

// How many presses of the key select an entry. `double` is a keyword, hence `double_`.
enum class TapKind { single, double_, triple };

int count(TapKind kind);
std::string label(TapKind kind);
// 1 or less → single, 2 → double, 3 or more → triple.
TapKind tapKindForCount(int presses);

template <>
struct EnumCases<TapKind> {
    static constexpr std::array cases{
        std::pair{TapKind::single, std::string_view("single")},
        std::pair{TapKind::double_, std::string_view("double")},
        std::pair{TapKind::triple, std::string_view("triple")},
    };
};

struct LaunchEntry {
    Uuid id = Uuid::random();
    std::string title{};
    std::string appPath{};
    std::optional<std::string> bundleID{};     // finds the application when appPath is gone
    std::optional<KeyCombo> key{};             // none until the user records one
    TapKind tap = TapKind::single;
    std::optional<std::string> openPath{};     // a file or folder the application opens
    bool reopenWindow = true;
    std::vector<std::string> excludedBundleIDs{};  // in front of these the key goes to the application
    bool enabled = true;
    std::optional<std::string> kmMacroUID{};   // kept and written back unchanged
    std::vector<AfterStep> afterSteps{};

    static LaunchEntry make(std::string title, std::string appPath, std::optional<std::string> bundleID);

    // appPath when something is there, else the installed application of bundleID, else appPath.
    std::filesystem::path appURL(const platform::AppDirectory& apps) const;
    bool appExists(const platform::AppDirectory& apps) const;

    // A short description of what the entry does, for the entry list.
    std::string actionText() const;

    bool operator==(const LaunchEntry&) const = default;
};

template <>
struct JsonTraits<LaunchEntry> {
    static LaunchEntry read(const JsonValue& v);
    static Json write(const LaunchEntry& entry);
};

} // namespace varnok

template <>
struct std::hash<varnok::LaunchEntry> {
    std::size_t operator()(const varnok::LaunchEntry& e) const noexcept {
        using varnok::valuehash::combine;
        auto optionalText = [](const std::optional<std::string>& s) {
            return s ? std::hash<std::string>{}(*s) : std::size_t{0x5151};
        };
        std::size_t h = std::hash<varnok::Uuid>{}(e.id);
        combine(h, std::hash<std::string>{}(e.title));
        combine(h, std::hash<std::string>{}(e.appPath));
        combine(h, optionalText(e.bundleID));
        combine(h, e.key ? std::hash<varnok::KeyCombo>{}(*e.key) : 0x5151);
        combine(h, static_cast<std::size_t>(e.tap));
        combine(h, optionalText(e.openPath));
        combine(h, e.reopenWindow);
        for (const auto& b : e.excludedBundleIDs) combine(h, std::hash<std::string>{}(b));
        combine(h, e.enabled);
        combine(h, optionalText(e.kmMacroUID));
        for (const auto& s : e.afterSteps) combine(h, std::hash<varnok::AfterStep>{}(s));
        return h;
    }
};
