#pragma once
// The snapshot's installed applications: the demo sample's seven, each at its path with a letter
// icon, so that the pictures show icons and no missing-application warning on any machine. Anything
// else is asked of the platform's own services.

#include "platform/AppDirectory.h"
#include "platform/FileInfo.h"

#include <map>
#include <string>

namespace varnok {

class SnapshotApps final : public platform::AppDirectory, public platform::FileInfo {
public:
    SnapshotApps(const platform::AppDirectory* apps, platform::FileInfo* files);

    // AppDirectory
    std::optional<std::filesystem::path> applicationPath(std::string_view bundleID) const override;
    std::optional<std::string> displayName(std::string_view bundleID) const override;
    bool exists(const std::filesystem::path& path) const override;
    // The sample's applications, by name, as the Linux picker lists installed ones.
    std::optional<std::vector<platform::InstalledApp>> pickableApplications() const override;
    // FileInfo
    std::optional<std::string> bundleIdentifier(const std::filesystem::path& path) const override;
    std::string displayName(const std::filesystem::path& path) const override;
    platform::FileIcon icon(const std::filesystem::path& path) const override;
    void showInFileManager(const std::filesystem::path& path) override;

private:
    struct App {
        std::string bundleID;
        std::string name;
        std::uint32_t tint;
    };
    const App* at(const std::filesystem::path& path) const;

    const platform::AppDirectory* apps_;
    platform::FileInfo* files_;
    std::map<std::filesystem::path, App> demo_;
};

} // namespace varnok
