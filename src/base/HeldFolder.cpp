/*
 * Keeps a folder open as a descriptor and does its file work relative to that descriptor, so that
 * renaming or replacing a folder on the path later does not redirect it. open follows the base,
 * then steps down one name at a time through sub, which refuses links. Methods that take a name
 * first check that it is a single plain one; the stored path serves for messages and for naming
 * children, not for reaching files. Each object owns its descriptor, and moving hands it over.
 */
#include "base/HeldFolder.h"

#include "base/L10n.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <utility>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace varnok {

namespace {

std::string heldReason(int err) { return std::strerror(err); }

[[noreturn]] void heldFail(const fs::path& path, int err) { throw FileError(path.string() + ": " + heldReason(err)); }

// A type of its own, so that a caller can tell a link on the way from other failures.
[[noreturn]] void linked(const fs::path& path) {
    throw FolderLinkError(L("「%@」はフォルダではなくリンクです。リンクの先には書き込みません", path.string()));
}

std::string heldName(std::string_view name) { return std::string(name); }

// One plain name: no separator, never "." or "..", which would leave the folder.
void requirePlainName(const fs::path& folder, std::string_view name) {
    // A NUL counts as well: c_str() would end the name there, and another file than the one
    // checked would be opened.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos)
        throw FileError(folder.string() + ": " + std::string(name) + ": " + heldReason(EINVAL));
}

// The folder at name in dir, without following a link; made when missing and create.
int openFolderAt(int dir, const fs::path& path, std::string_view name, bool create, unsigned mode) {
    const std::string n = heldName(name);
    // The first try may find nothing and make the folder, the second opens it. If it vanishes in
    // between, the loop ends and ENOENT is reported.
    for (int tries = 0; tries < 2; ++tries) {
        const int fd = ::openat(dir, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) return fd;
        const int err = errno;
        if (err == ELOOP) linked(path);
        // O_DIRECTORY together with O_NOFOLLOW can report a link as ENOTDIR, just like a plain
        // file, so the entry itself is examined to tell the two apart.
        if (err == ENOTDIR) {
            struct stat st {};
            if (::fstatat(dir, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) linked(path);
            heldFail(path, err);
        }
        if (err != ENOENT || !create) heldFail(path, err);
        // Made here, then opened as any found: another maker's folder is as good as ours.
        if (::mkdirat(dir, n.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) heldFail(path, errno);
    }
    heldFail(path, ENOENT);
}

// Gives the error number itself, 0 for success, so that the caller can tell a missing feature from
// a real refusal.
int heldRenameNoReplace(int fromDir, const char* from, int toDir, const char* to) {
#ifdef SYS_renameat2
    if (::syscall(SYS_renameat2, fromDir, from, toDir, to, 1u /* RENAME_NOREPLACE */) == 0) return 0;
    return errno;
#else
    return ENOSYS;
#endif
}

} // namespace

HeldFolder HeldFolder::open(const fs::path& base, const fs::path& inside, bool create, unsigned folderMode) {
    if (create && !base.empty()) {
        // The missing folders on the way, each with folderMode, as a write of the settings makes them.
        std::vector<fs::path> missing;
        std::error_code ec;
        // Climbs from base to the nearest folder that exists, collecting the missing ones
        // innermost first.
        for (fs::path p = base; !p.empty() && !fs::is_directory(p, ec); p = p.parent_path()) {
            missing.push_back(p);
            // A root is its own parent; without this the climb would not end.
            if (p == p.parent_path()) break;
        }
        // Made outermost first. A failure only ends the loop, as the open below then reports why
        // base cannot be reached.
        for (auto it = missing.rbegin(); it != missing.rend(); ++it)
            if (::mkdir(it->c_str(), static_cast<mode_t>(folderMode)) != 0 && errno != EEXIST) break;
    }
    // No O_NOFOLLOW here: base may itself be a link. An empty base means the current folder.
    int fd = ::open(base.empty() ? "." : base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) heldFail(base, errno);
    HeldFolder held(fd, base);
    for (const fs::path& part : inside) {
        const std::string name = part.string();
        // Iterating a path can yield these for a leading, trailing or doubled-up part. ".." is not
        // skipped: it goes on to sub, which throws.
        if (name.empty() || name == "." || name == "/") continue;
        // sub opens the child from the old descriptor first; the assignment then closes the old
        // one.
        held = held.sub(name, create, folderMode);
    }
    return held;
}

HeldFolder HeldFolder::openLast(const fs::path& folder, bool create, unsigned folderMode) {
    // Normalised by text alone, without asking the disk. "/data/notes/" has an empty last name, so
    // its parent "/data/notes" is split again into "/data" and "notes".
    const fs::path clean = folder.lexically_normal();
    fs::path last = clean.filename();
    fs::path parent = clean.parent_path();
    if (last.empty()) {   // a trailing separator
        last = parent.filename();
        parent = parent.parent_path();
    }
    return open(parent, last, create, folderMode);
}

// The source is left with -1, so its destructor does not close a descriptor that now belongs here.
HeldFolder::HeldFolder(HeldFolder&& other) noexcept : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

HeldFolder& HeldFolder::operator=(HeldFolder&& other) noexcept {
    // Moving an object onto itself would otherwise close the descriptor it goes on using.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

HeldFolder::~HeldFolder() {
    if (fd_ >= 0) ::close(fd_);
}

HeldFolder HeldFolder::sub(std::string_view name, bool create, unsigned folderMode) const {
    requirePlainName(path_, name);
    const fs::path path = path_ / fs::path(heldName(name));
    return HeldFolder(openFolderAt(fd_, path, name, create, folderMode), path);
}

PlainFile HeldFolder::read(std::string_view name) const {
    requirePlainName(path_, name);
    return readPlainFileAt(fd_, heldName(name).c_str(), path_ / fs::path(heldName(name)));
}

void HeldFolder::write(std::string_view name, std::string_view bytes, unsigned mode) const {
    requirePlainName(path_, name);
    const fs::path path = path_ / fs::path(heldName(name));
    std::optional<mode_t> kept;
    // Only a plain file lends its bits. A link at the name is not followed, and the rename below
    // replaces the link, not its target.
    if (struct stat st {}; ::fstatat(fd_, heldName(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
        kept = st.st_mode & 07777;
    const std::string tmp = temporaryName(name);
    // O_EXCL makes sure the file is new. With bits to keep, it is open to its owner alone until
    // fchmod sets them.
    const int fd = ::openat(fd_, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            kept ? S_IRUSR | S_IWUSR : static_cast<mode_t>(mode));
    if (fd < 0) heldFail(path, errno);
    // The error comes in as an argument, so it is read before close and unlinkat can change errno.
    // heldFail throws, so nothing after a call of abandon runs.
    auto abandon = [&](int err) {
        ::close(fd);
        ::unlinkat(fd_, tmp.c_str(), 0);
        heldFail(path, err);
    };
    if (kept && ::fchmod(fd, *kept) != 0) abandon(errno);
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            abandon(errno);
        }
        written += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) abandon(errno);
    // Not through abandon, which would close the descriptor a second time, when its number may
    // already belong to another file.
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlinkat(fd_, tmp.c_str(), 0);
        heldFail(path, err);
    }
    // Both names are taken in the held folder, so the replacement stays on one file system and in
    // the real folder.
    if (::renameat(fd_, tmp.c_str(), fd_, heldName(name).c_str()) != 0) {
        const int err = errno;
        ::unlinkat(fd_, tmp.c_str(), 0);
        heldFail(path, err);
    }
}

bool HeldFolder::has(std::string_view name) const {
    requirePlainName(path_, name);
    struct stat st {};
    return ::fstatat(fd_, heldName(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

std::optional<std::uintmax_t> HeldFolder::size(std::string_view name) const {
    requirePlainName(path_, name);
    struct stat st {};
    // A link is not followed, so it has no size here, even when it leads to a plain file.
    if (::fstatat(fd_, heldName(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<std::uintmax_t>(st.st_size);
}

void HeldFolder::rename(std::string_view from, std::string_view to) const {
    requirePlainName(path_, from);
    requirePlainName(path_, to);
    if (::renameat(fd_, heldName(from).c_str(), fd_, heldName(to).c_str()) != 0) heldFail(path_ / fs::path(heldName(from)), errno);
}

void HeldFolder::moveRefusingExisting(std::string_view from, const HeldFolder& into, std::string_view to) const {
    requirePlainName(path_, from);
    requirePlainName(into.path_, to);
    const std::string f = heldName(from), t = heldName(to);
    const fs::path fromPath = path_ / fs::path(f), toPath = into.path_ / fs::path(t);
    auto failMove = [&](int err) { throw FileError(fromPath.string() + " → " + toPath.string() + ": " + heldReason(err)); };
    const int e = heldRenameNoReplace(fd_, f.c_str(), into.fd_, t.c_str());
    if (e == 0) return;
    // Only a missing feature leads to the slower way below. Other errors, EEXIST for a taken
    // target among them, end the move here.
    if (e != ENOSYS && e != EINVAL) failMove(e);
    struct stat st {};
    if (::fstatat(fd_, f.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) failMove(errno);
    if (S_ISDIR(st.st_mode)) {
        // The exclusive mkdir claims the name; rename may replace an empty folder, which is ours.
        if (::mkdirat(into.fd_, t.c_str(), 0700) != 0) failMove(errno);
        if (::renameat(fd_, f.c_str(), into.fd_, t.c_str()) != 0) {
            // Kept before the claimed folder is taken away again, which may set errno anew.
            const int err = errno;
            ::unlinkat(into.fd_, t.c_str(), AT_REMOVEDIR);
            failMove(err);
        }
        return;
    }
    // link() never replaces; the source name goes only once the target holds the file.
    if (::linkat(fd_, f.c_str(), into.fd_, t.c_str(), 0) != 0) failMove(errno);
    // If this fails, both names lead to the same file: nothing is lost, but the source is still
    // there when the error is thrown.
    if (::unlinkat(fd_, f.c_str(), 0) != 0) failMove(errno);
}

bool HeldFolder::remove(std::string_view name) const {
    requirePlainName(path_, name);
    // Without AT_REMOVEDIR a folder is refused, which ends in the error below.
    if (::unlinkat(fd_, heldName(name).c_str(), 0) == 0) return true;
    if (errno == ENOENT) return false;
    heldFail(path_ / fs::path(heldName(name)), errno);
}

std::vector<std::string> HeldFolder::names() const {
    std::vector<std::string> out;
    // Opened anew rather than duplicated: a duplicate would share its reading position with fd_,
    // and a second listing would start at the end. closedir closes this descriptor and leaves fd_
    // open.
    const int dup = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dup < 0) heldFail(path_, errno);
    DIR* dir = ::fdopendir(dup);
    if (!dir) {
        // When fdopendir fails it has not taken the descriptor over, so it is closed here.
        const int err = errno;
        ::close(dup);
        heldFail(path_, err);
    }
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view n = e->d_name;
        if (n != "." && n != "..") out.emplace_back(n);
    }
    ::closedir(dir);
    return out;
}

std::vector<std::string> HeldFolder::clearCutWrites(const std::function<bool(std::string_view)>& ours, double now,
                                                bool own) const {
    std::vector<std::string> removed;
    std::vector<std::string> all;
    try {
        // The whole list is taken before the first removal, so deleting does not disturb the
        // reading of the folder. A folder that cannot be listed counts as having nothing to clear.
        all = names();
    } catch (const FileError&) {
        return removed;
    }
    constexpr double day = 86400;
    for (const std::string& name : all) {
        const auto temporary = parseTemporaryName(name);
        if (!temporary || !ours(temporary->target)) continue;
        struct stat st {};
        if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        // Seconds since 1970 with their fraction, so now must be given on the same scale.
        const double modified = static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) * 1e-9;
        bool gone = now - modified > day;
        // A process number means something only on the machine that gave it, hence own. This
        // process's number is left out, as its write may be under way, and 0 would make kill
        // address the whole process group.
        if (!gone && own && temporary->process && *temporary->process > 0 && *temporary->process != ::getpid()) {
            // EPERM: a process of another user holds the number, so it runs.
            gone = ::kill(static_cast<pid_t>(*temporary->process), 0) != 0 && errno == ESRCH;
        }
        // A file that could not be removed is left out of the result, without an error.
        if (gone && ::unlinkat(fd_, name.c_str(), 0) == 0) removed.push_back(name);
    }
    return removed;
}

} // namespace varnok
