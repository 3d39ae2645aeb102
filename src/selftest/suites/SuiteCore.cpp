/*
 * Gives the suites the home folder, the machine description built from it, and a path containment
 * test. The core and its file system may each be null, and the home folder is then an empty path.
 */
#include "selftest/suites/SuiteCore.h"

#include "app/Core.h"
#include "platform/FileSystem.h"
#include "selftest/Runner.h"

namespace varnok::SelfTest {

std::filesystem::path homeFolder(const Runner& runner) {
    const platform::FileSystem* files = runner.core ? runner.core->platform().files : nullptr;
    return files ? files->homeFolder() : std::filesystem::path();
}

MacroCheck::Machine machineCheck(const Runner& runner) { return MacroCheck::thisMachine(homeFolder(runner).string()); }

// Compares text without touching the disk, so links are not resolved. "/a/b/../c" is inside "/a/",
// and a folder counts as inside itself.
bool isInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    const std::filesystem::path p = path.lexically_normal();
    const std::filesystem::path f = folder.lexically_normal();
    auto pi = p.begin();
    for (auto fi = f.begin(); fi != f.end(); ++fi) {
        // A trailing separator leaves an empty last component.
        if (fi->empty() && std::next(fi) == f.end()) break;
        if (pi == p.end() || *pi != *fi) return false;
        ++pi;
    }
    // An empty folder would match any path, since the loop never runs.
    return !f.empty();
}

} // namespace varnok::SelfTest
