#pragma once
// Linux has no application bundles with identifiers, so nothing is ever found: every look-up answers
// none and features that need an installed application say so.

#include "platform/AppDirectory.h"

namespace varnok::platform {

class DesktopAppDirectory final : public AppDirectory {
public:
    std::optional<std::filesystem::path> applicationPath(std::string_view) const override { return std::nullopt; }
    std::optional<std::string> displayName(std::string_view) const override { return std::nullopt; }
    // The desktop's applications are its desktop entries.
    std::filesystem::path applicationsFolder() const override { return "/usr/share/applications"; }
    std::string applicationExtension() const override { return "desktop"; }
};

} // namespace varnok::platform
