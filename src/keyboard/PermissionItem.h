#pragma once
// The three system permissions shown in the settings and the onboarding. `granted` asks the system
// anew on every call.

#include "base/EnumCases.h"

#include <optional>
#include <string>

namespace varnok {

namespace platform { class Permissions; }

enum class PermissionItem { accessibility, screenCapture, automation };

template <>
struct EnumCases<PermissionItem> {
    static constexpr std::array<std::pair<PermissionItem, std::string_view>, 3> cases{{
        {PermissionItem::accessibility, "accessibility"},
        {PermissionItem::screenCapture, "screenCapture"},
        {PermissionItem::automation, "automation"},
    }};
};

inline std::string id(PermissionItem item) { return std::string(caseName(item)); }
std::string label(PermissionItem item);
std::string purpose(PermissionItem item);
std::string settingsURL(PermissionItem item);
// None for automation: the system cannot be asked about it.
std::optional<bool> granted(PermissionItem item, const platform::Permissions& permissions);
// Shows the system's prompt where there is one; automation asks nothing and answers false.
bool ask(PermissionItem item, platform::Permissions& permissions);

} // namespace varnok
