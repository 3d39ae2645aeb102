#pragma once
// Linux's installed applications are its desktop entries: an application's identifier is its
// desktop file id ("org.gnome.gedit.desktop"), found in the applications folders of the XDG data
// folders, the user's first, and its name is the entry's localised Name.

#include "platform/AppDirectory.h"

#include <filesystem>
#include <vector>

namespace varnok::platform {

class DesktopAppDirectory final : public AppDirectory {
public:
    // Nothing is installed until the folders are given.
    void setApplicationFolders(std::vector<std::filesystem::path> folders) { folders_ = std::move(folders); }
    const std::vector<std::filesystem::path>& applicationFolders() const { return folders_; }

    std::optional<std::filesystem::path> applicationPath(std::string_view bundleID) const override;
    std::optional<std::string> displayName(std::string_view bundleID) const override;
    // Where the open panel starts: the system's applications folder.
    std::filesystem::path applicationsFolder() const override { return "/usr/share/applications"; }
    std::string applicationExtension() const override { return "desktop"; }
    // The entries a menu shows: applications neither NoDisplay nor Hidden, each id once (the first
    // folder's, as for the lookup), by localised Name.
    std::optional<std::vector<InstalledApp>> pickableApplications() const override;

private:
    std::vector<std::filesystem::path> folders_;
};

} // namespace varnok::platform
