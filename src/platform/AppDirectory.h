#pragma once
// Installed applications, looked up by bundle identifier.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::platform {

// An application a picker lists: its identifier, the name it shows and where it is installed.
struct InstalledApp {
    std::string bundleID;
    std::string name;
    std::filesystem::path path;
    bool operator==(const InstalledApp&) const = default;
};

class AppDirectory {
public:
    virtual ~AppDirectory() = default;
    // Where the application is installed; none when it is not.
    virtual std::optional<std::filesystem::path> applicationPath(std::string_view bundleID) const = 0;
    // The name the system shows for it; none when it is not installed.
    virtual std::optional<std::string> displayName(std::string_view bundleID) const = 0;
    bool isInstalled(std::string_view bundleID) const { return applicationPath(bundleID).has_value(); }
    // Where the open panel for applications starts, and the file name extension of an application.
    virtual std::filesystem::path applicationsFolder() const { return "/Applications"; }
    virtual std::string applicationExtension() const { return "app"; }
    // What an application picker lists, by name; none where the system's open panel over the
    // applications folder is the picker.
    virtual std::optional<std::vector<InstalledApp>> pickableApplications() const { return std::nullopt; }
    // Whether something is at a path, as the program asks before it opens an application there.
    virtual bool exists(const std::filesystem::path& path) const {
        std::error_code ec;
        return !path.empty() && std::filesystem::exists(path, ec);
    }
};

} // namespace varnok::platform
