/*
 * Finds the program's resource folder once, at construction, from where the running executable
 * lies, so that an installed copy and one run from a build tree can each find theirs.
 */
#include "platform/desktop/DesktopBundleInfo.h"

#include <system_error>

namespace varnok::platform {

namespace fs = std::filesystem;

namespace {

fs::path sourceTreeResources() {
    // This file is src/platform/desktop/ of the source tree.
    fs::path here(__FILE__);
    return here.parent_path().parent_path().parent_path().parent_path() / "resources";
}

} // namespace

fs::path DesktopBundleInfo::resourcesFor(const fs::path& exe, const fs::path& sourceResources) {
    std::error_code ec;
    // For /usr/bin/varnok this is /usr/share/varnok. It is also the answer when neither folder
    // exists, so the result may name a missing folder.
    fs::path installed = exe.parent_path().parent_path() / "share" / "varnok";
    if (fs::is_directory(installed, ec)) return installed;
    if (!sourceResources.empty() && fs::is_directory(sourceResources, ec)) return sourceResources;
    return installed;
}

DesktopBundleInfo::DesktopBundleInfo() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    resources_ = resourcesFor(ec ? fs::current_path(ec) / "varnok" : exe, sourceTreeResources());
}

} // namespace varnok::platform
