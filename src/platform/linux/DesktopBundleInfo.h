#pragma once
// The program as installed on Linux: resources at ../share/varnok beside the executable, or the source
// tree's resources/ when it runs from a build folder.

#include "platform/BundleInfo.h"

namespace varnok::platform {

class DesktopBundleInfo final : public BundleInfo {
public:
    DesktopBundleInfo();

    std::optional<std::string> identifier() const override { return std::string(kOwnBundleID); }
    std::optional<std::string> displayName() const override { return std::nullopt; }
    std::optional<std::string> bundleName() const override { return std::string("Varnok"); }
    std::string shortVersion() const override { return std::string(kOwnVersion); }
    std::string buildVersion() const override { return "1"; }
    std::filesystem::path resourcesFolder() const override { return resources_; }
    std::optional<std::filesystem::path> installFolder() const override { return installFolder_; }

    // The install folder of an executable at exe: the folder above its bin/ when that holds a
    // readable Info.json.
    static std::optional<std::filesystem::path> installFolderFor(const std::filesystem::path& exe);

    // The resources folder for an executable at exe, given the source tree's resources folder.
    static std::filesystem::path resourcesFor(const std::filesystem::path& exe, const std::filesystem::path& sourceResources);

private:
    std::filesystem::path resources_;
    std::optional<std::filesystem::path> installFolder_;
};

} // namespace varnok::platform
