#pragma once
// The six tabs of the settings window, in the order the tab strip shows them. The case name is the
// tab's identity and the text the snapshot mode accepts after "settings:".

#include "base/EnumCases.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace varnok {

enum class SettingsTab { general, features, keys, sync, permissions, advanced };

template <>
struct EnumCases<SettingsTab> {
    static constexpr std::array<std::pair<SettingsTab, std::string_view>, 6> cases{{
        {SettingsTab::general, "general"},
        {SettingsTab::features, "features"},
        {SettingsTab::keys, "keys"},
        {SettingsTab::sync, "sync"},
        {SettingsTab::permissions, "permissions"},
        {SettingsTab::advanced, "advanced"},
    }};
};

inline std::string id(SettingsTab tab) { return std::string(caseName(tab)); }
std::string label(SettingsTab tab);
std::string_view icon(SettingsTab tab);
// Exactly the six names, case-sensitive; anything else is none.
inline std::optional<SettingsTab> settingsTabNamed(std::string_view name) { return caseNamed<SettingsTab>(name); }

} // namespace varnok
