/*
 * Keeps a table from bundle identifier to path and name and answers lookups in both directions: by
 * identifier through the map's own search, by path through a scan. The constructor fills it
 * through install, so a preset application can be replaced or removed like one added later. The
 * paths need not be on the disk, because exists asks the table first and the base class only after
 * it.
 */
#include "platform/virtual/VirtualAppDirectory.h"

namespace varnok::platform {

VirtualAppDirectory::VirtualAppDirectory() {
    install("com.apple.finder", "/System/Library/CoreServices/Finder.app", "Finder");
    install("com.apple.Safari", "/Applications/Safari.app", "Safari");
    install("com.apple.Terminal", "/System/Applications/Utilities/Terminal.app", "ターミナル");
    install("com.apple.TextEdit", "/System/Applications/TextEdit.app", "テキストエディット");
    install("com.apple.calculator", "/System/Applications/Calculator.app", "計算機");
    install("com.apple.systempreferences", "/System/Applications/System Settings.app", "システム設定");
    install("com.apple.mail", "/System/Applications/Mail.app", "メール");
    install("com.google.Chrome", "/Applications/Google Chrome.app", "Google Chrome");
}

std::optional<std::filesystem::path> VirtualAppDirectory::applicationPath(std::string_view bundleID) const {
    auto it = apps_.find(bundleID);
    if (it == apps_.end()) return std::nullopt;
    return it->second.path;
}

std::optional<std::string> VirtualAppDirectory::displayName(std::string_view bundleID) const {
    auto it = apps_.find(bundleID);
    if (it == apps_.end()) return std::nullopt;
    return it->second.name;
}

bool VirtualAppDirectory::exists(const std::filesystem::path& path) const {
    return bundleAt(path).has_value() || AppDirectory::exists(path);
}

std::optional<std::string> VirtualAppDirectory::bundleAt(const std::filesystem::path& path) const {
    const std::filesystem::path want = path.lexically_normal();
    for (const auto& [id, app] : apps_)
        if (app.path.lexically_normal() == want) return id;
    return std::nullopt;
}

void VirtualAppDirectory::install(const std::string& bundleID, std::filesystem::path path, std::string name) {
    // A known identifier gets a new path and name together; there is no second entry.
    apps_[bundleID] = App{std::move(path), std::move(name)};
}

void VirtualAppDirectory::uninstall(std::string_view bundleID) {
    auto it = apps_.find(bundleID);
    if (it != apps_.end()) apps_.erase(it);
}

} // namespace varnok::platform
