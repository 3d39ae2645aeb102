/*
 * Works out the resources folder and, where there is one, the install folder, once at construction
 * from the path of the running executable.
 */
#include "platform/linux/DesktopBundleInfo.h"

#include <unistd.h>

#include <system_error>

namespace varnok::platform {

namespace fs = std::filesystem;

namespace {

fs::path sourceTreeResources() {
    // This file is src/platform/linux/ of the source tree.
    fs::path here(__FILE__);
    // The four steps drop the file name, linux, platform and src, leaving the root of the source
    // tree.
    return here.parent_path().parent_path().parent_path().parent_path() / "resources";
}

} // namespace

fs::path DesktopBundleInfo::resourcesFor(const fs::path& exe, const fs::path& sourceResources) {
    std::error_code ec;
    fs::path installed = exe.parent_path().parent_path() / "share" / "varnok";
    if (fs::is_directory(installed, ec)) return installed;
    if (!sourceResources.empty() && fs::is_directory(sourceResources, ec)) return sourceResources;
    // With neither folder present the installed path is still returned, so callers can get a
    // folder that does not exist.
    return installed;
}

std::optional<fs::path> DesktopBundleInfo::installFolderFor(const fs::path& exe) {
    std::error_code ec;
    // Links are resolved first, so a link to the executable from elsewhere still leads to its real
    // bin folder.
    const fs::path resolved = fs::canonical(exe, ec);
    if (ec || resolved.parent_path().filename() != "bin") return std::nullopt;
    const fs::path folder = resolved.parent_path().parent_path();
    const fs::path info = folder / "Info.json";
    if (!fs::is_regular_file(info, ec) || ::access(info.c_str(), R_OK) != 0) return std::nullopt;
    return folder;
}

DesktopBundleInfo::DesktopBundleInfo() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    resources_ = resourcesFor(ec ? fs::current_path(ec) / "varnok" : exe, sourceTreeResources());
    if (!ec) installFolder_ = installFolderFor(exe);
}

} // namespace varnok::platform
