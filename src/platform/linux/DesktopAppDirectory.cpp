#include "platform/linux/DesktopAppDirectory.h"

#include "platform/linux/DesktopEntry.h"
#include "platform/linux/DesktopFileInfo.h"

namespace varnok::platform {

std::optional<std::filesystem::path> DesktopAppDirectory::applicationPath(std::string_view bundleID) const {
    return DesktopEntry::find(bundleID, folders_);
}

std::optional<std::string> DesktopAppDirectory::displayName(std::string_view bundleID) const {
    const auto path = applicationPath(bundleID);
    if (!path) return std::nullopt;
    const auto entry = DesktopEntry::read(*path);
    if (!entry) return std::nullopt;
    return entry->name(DesktopFileInfo::languages());
}

} // namespace varnok::platform
