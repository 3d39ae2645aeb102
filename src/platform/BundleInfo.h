#pragma once
// The running program's own identity and resources, as the application bundle describes them.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace varnok::platform {

// The bundle identifier the program ships with. The standard user defaults are this domain, and the
// local configuration folder is named after it.
inline constexpr std::string_view kOwnBundleID = "app.varnok.Varnok";
// The program's version: the one source of the update check, the launch record, the trash name of
// a replaced install and the Info.json a release is packed with.
inline constexpr std::string_view kOwnVersion = "0.38.1";

class BundleInfo {
public:
    virtual ~BundleInfo() = default;
    // None when the bundle reports no identifier (callers then fall back to kOwnBundleID).
    virtual std::optional<std::string> identifier() const = 0;
    // The information-dictionary names: "CFBundleDisplayName" and "CFBundleName".
    virtual std::optional<std::string> displayName() const = 0;
    virtual std::optional<std::string> bundleName() const = 0;
    virtual std::string shortVersion() const = 0;
    virtual std::string buildVersion() const = 0;
    // Where fonts, string tables and images of the program are.
    virtual std::filesystem::path resourcesFolder() const = 0;
    // The folder the program is installed in as one piece, links resolved: it holds the running
    // bin/varnok and a readable Info.json. None for a build tree or a system package, which do not
    // update themselves.
    virtual std::optional<std::filesystem::path> installFolder() const { return std::nullopt; }
    // That folder's Info.json as it is on disk now (not as it was at the start); none when unreadable.
    std::optional<std::string> infoOnDisk() const;
};

} // namespace varnok::platform
