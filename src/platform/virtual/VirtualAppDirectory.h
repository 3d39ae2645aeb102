#pragma once
// A table of installed applications; a few well-known ones are there at start.

#include "platform/AppDirectory.h"

#include <map>

namespace varnok::platform {

class VirtualAppDirectory final : public AppDirectory {
public:
    VirtualAppDirectory();

    std::optional<std::filesystem::path> applicationPath(std::string_view bundleID) const override;
    std::optional<std::string> displayName(std::string_view bundleID) const override;

    // The installed applications are at their paths; anything else is looked for on the disk.
    bool exists(const std::filesystem::path& path) const override;
    // The bundle identifier of the application installed at path.
    std::optional<std::string> bundleAt(const std::filesystem::path& path) const;
    void install(const std::string& bundleID, std::filesystem::path path, std::string name);
    void uninstall(std::string_view bundleID);
    void clear() { apps_.clear(); }

private:
    struct App {
        std::filesystem::path path;
        std::string name;
    };
    std::map<std::string, App, std::less<>> apps_;
};

} // namespace varnok::platform
