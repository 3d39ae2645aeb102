/*
 * Decides whether the install folder may be swapped, which name it should bear and whether a
 * rename may be tried again. The checks change nothing on disk.
 */
#include "update/InstallPlace.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

namespace varnok::UpdateInstaller {

bool canReplace(const std::filesystem::path& installFolder, bool allowAnywhere) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(installFolder / "Info.json", error)) return false;
    // The added slash lets a fragment match the last component too: "/home/u/Dropbox" is refused,
    // "/home/u/DropboxOld" is not.
    const std::string path = installFolder.string() + "/";
    if (!allowAnywhere) {
        for (const std::string_view fragment : {"/Dropbox/", "/Library/CloudStorage/", "/Library/Mobile Documents/",
                                                "/AppTranslocation/", "/Volumes/", "/media/", "/run/media/", "/mnt/",
                                                "/.mount_"}) {
            if (path.find(fragment) != std::string::npos) return false;
        }
    }
    // The parent counts as well, because the swap renames the folder away and puts the new one
    // beside it first.
    return ::access(installFolder.c_str(), W_OK) == 0 && ::access(installFolder.parent_path().c_str(), W_OK) == 0;
}

std::optional<std::string> expectedFileName(std::string_view infoJson) {
    const nlohmann::json info = nlohmann::json::parse(infoJson, nullptr, false);
    if (!info.is_object()) return std::nullopt;
    const auto it = info.find("CFBundleName");
    if (it == info.end() || !it->is_string()) return std::nullopt;
    const std::string name = it->get<std::string>();
    if (name.empty() || name == "." || name == ".." || name.front() == '-' ||
        name.find('/') != std::string::npos || name.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return name;
}

bool renameAllowed(double now, double lastAttempt) {
    if (lastAttempt > now) return true;
    // With a last attempt at 1000, a try at 1600 is still blocked and one at 1601 goes ahead.
    return now - lastAttempt > 600;
}

} // namespace varnok::UpdateInstaller
