#include "base/FileMove.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace varnok {

namespace {

[[noreturn]] void fail(const fs::path& from, const fs::path& to, int error) {
    throw FileError(from.string() + " → " + to.string() + ": " + std::strerror(error));
}

// renameat2 with RENAME_NOREPLACE; ENOSYS or EINVAL where the kernel or file system lacks it.
int renameNoReplace(const fs::path& from, const fs::path& to) {
#ifdef SYS_renameat2
    if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 1u /* RENAME_NOREPLACE */) == 0) return 0;
    return errno;
#else
    return ENOSYS;
#endif
}

} // namespace

void moveRefusingExisting(const fs::path& from, const fs::path& to) {
    const int e = renameNoReplace(from, to);
    if (e == 0) return;
    if (e != ENOSYS && e != EINVAL) fail(from, to, e);

    struct stat st{};
    if (::lstat(from.c_str(), &st) != 0) fail(from, to, errno);
    if (S_ISDIR(st.st_mode)) {
        // The exclusive mkdir claims the name; rename may replace an empty folder, which is ours.
        if (::mkdir(to.c_str(), 0700) != 0) fail(from, to, errno);
        if (::rename(from.c_str(), to.c_str()) != 0) {
            const int err = errno;
            ::rmdir(to.c_str());
            fail(from, to, err);
        }
        return;
    }
    // link() never replaces; the source name goes only once the target holds the file.
    if (::link(from.c_str(), to.c_str()) != 0) fail(from, to, errno);
    if (::unlink(from.c_str()) != 0) fail(from, to, errno);
}

} // namespace varnok
