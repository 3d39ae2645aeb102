/*
 * Works out the user's folders from the environment and moves items to the trash the way the
 * freedesktop trash layout has it, with the item under files and a matching record under info. The
 * record is created first and reserves the name; the item is moved only once the record is
 * complete. Download requests are merely collected in a list, which a mutex guards because it may
 * be reached from several threads.
 */
#include "platform/desktop/DesktopFileSystem.h"

#include "base/Files.h"
#include "platform/Environment.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

namespace varnok::platform {

namespace {

fs::path absoluteOr(const std::optional<std::string>& value, fs::path fallback) {
    // A relative value is ignored like an unset one, since it would mean a different folder in
    // each working directory.
    if (value && !value->empty() && fs::path(*value).is_absolute()) return fs::path(*value);
    return fallback;
}

fs::path passwdHome() {
    struct passwd pw {};
    struct passwd* found = nullptr;
    std::vector<char> buf(16384);
    // The strings of pw lie inside buf, so the path has to be copied out before buf goes away.
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
        return fs::path(found->pw_dir);
    return fs::path("/");
}

std::string localDate(TimePoint t) {
    // Drops the fraction of a second; the text is local time and carries no zone.
    std::time_t secs = static_cast<std::time_t>(t);
    std::tm tm{};
    ::localtime_r(&secs, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    return buf;
}

// The n-th candidate name for an item in the trash: "name", then "name.2.ext", "name.3.ext" …
fs::path candidate(const fs::path& name, int n) {
    if (n == 1) return name;
    // Only the last extension is kept apart: "a.tar.gz" with n = 2 becomes "a.tar.2.gz".
    return fs::path(name.stem().string() + "." + std::to_string(n) + name.extension().string());
}

} // namespace

XdgFolders XdgFolders::from(const Environment& env) {
    XdgFolders f;
    auto home = env.get("HOME");
    // The two folders below fall back to places under home, so home has to be settled first.
    f.home = home && !home->empty() ? fs::path(*home) : passwdHome();
    f.configHome = absoluteOr(env.get("XDG_CONFIG_HOME"), f.home / ".config");
    f.dataHome = absoluteOr(env.get("XDG_DATA_HOME"), f.home / ".local" / "share");
    return f;
}

DesktopFileSystem::DesktopFileSystem(XdgFolders folders, Clock clock)
    : folders_(std::move(folders)), clock_(std::move(clock)) {
    if (!clock_) {
        clock_ = [] {
            return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        };
    }
}

std::string DesktopFileSystem::percentEncoded(const std::string& path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    // Works byte by byte, so a space becomes %20 and a UTF-8 "é" becomes %C3%A9. The unsigned type
    // keeps c >> 4 within 0 to 15 for bytes above 127.
    for (unsigned char c : path) {
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_' || c == '.' || c == '~' || c == '/';
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Returns where the item ended up. Every failure is thrown as a FileError, and a record whose
// writing or move failed is removed again.
fs::path DesktopFileSystem::moveToTrash(const fs::path& item) {
    std::error_code ec;
    fs::path source = fs::absolute(item, ec).lexically_normal();
    if (ec) throw FileError(item.string() + ": " + ec.message());
    // A trailing slash leaves an empty file name: "/a/b/" is cut to "/a/b", so that "b" can name
    // the item.
    if (!source.has_filename()) source = source.parent_path();
    if (!exists(source)) throw FileError(source.string() + ": no such file or folder");

    fs::path files = trashFolder() / "files";
    fs::path info = trashFolder() / "info";
    createFolders(files);
    createFolders(info);

    // Claim a name by creating its info file exclusively, so two programs never pick the same one.
    const fs::path name = source.filename();
    for (int n = 1; n < 10000; ++n) {
        fs::path base = candidate(name, n);
        fs::path infoFile = info / (base.string() + ".trashinfo");
        fs::path target = files / base;
        // A name must be free in both folders; an item without a record would otherwise be
        // overwritten by the rename.
        if (exists(target)) continue;
        int fd = ::open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            throw FileError(infoFile.string() + ": " + std::strerror(errno));
        }
        std::string text = "[Trash Info]\nPath=" + percentEncoded(source.string()) +
                           "\nDeletionDate=" + localDate(clock_()) + "\n";
        bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ok = ::close(fd) == 0 && ok;
        if (!ok) {
            int err = errno;
            ::unlink(infoFile.c_str());
            throw FileError(infoFile.string() + ": " + std::strerror(err));
        }
        // A rename cannot cross file systems, so an item on another one ends in the error below
        // and stays where it was.
        fs::rename(source, target, ec);
        if (ec) {
            ::unlink(infoFile.c_str());
            throw FileError(source.string() + ": cannot move to the trash: " + ec.message());
        }
        return target;
    }
    throw FileError(source.string() + ": no free name in the trash");
}

void DesktopFileSystem::requestDownload(const fs::path& file) {
    std::lock_guard lock(mutex_);
    downloads_.push_back(file);
}

std::vector<fs::path> DesktopFileSystem::downloadRequests() const {
    std::lock_guard lock(mutex_);
    return downloads_;
}

} // namespace varnok::platform
