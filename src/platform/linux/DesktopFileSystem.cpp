#include "platform/linux/DesktopFileSystem.h"

#include "base/Files.h"
#include "platform/Environment.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <optional>

namespace varnok::platform {

namespace {

fs::path absoluteOr(const std::optional<std::string>& value, fs::path fallback) {
    if (value && !value->empty() && fs::path(*value).is_absolute()) return fs::path(*value);
    return fallback;
}

fs::path passwdHome() {
    struct passwd pw {};
    struct passwd* found = nullptr;
    std::vector<char> buf(16384);
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
        return fs::path(found->pw_dir);
    return fs::path("/");
}

} // namespace

std::optional<fs::path> DesktopFileSystem::homeFolder(std::string_view user) const {
    struct passwd pw {};
    struct passwd* found = nullptr;
    std::vector<char> buf(16384);
    const std::string name(user);
    if (::getpwnam_r(name.c_str(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
        return fs::path(found->pw_dir);
    return std::nullopt;
}

namespace {

std::string localDate(TimePoint t) {
    std::time_t secs = static_cast<std::time_t>(t);
    std::tm tm{};
    ::localtime_r(&secs, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    return buf;
}

// A trash name is a file name, and its info file's is that name and ".trashinfo": both must fit
// the file-name limit, so a long name is shortened (the info file keeps the original path).
constexpr std::size_t kNameMax = 255;
constexpr std::string_view kInfoSuffix = ".trashinfo";

// s cut to at most n bytes, never inside a UTF-8 sequence.
std::string cutUtf8(const std::string& s, std::size_t n) {
    if (s.size() <= n) return s;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return s.substr(0, n);
}

// The n-th candidate name for an item in the trash: "name", then "name.2.ext", "name.3.ext" …
fs::path candidate(const fs::path& name, int n) {
    const std::string number = n == 1 ? std::string() : "." + std::to_string(n);
    const std::size_t room = kNameMax - kInfoSuffix.size();
    std::string stem = name.stem().string();
    std::string ext = name.extension().string();
    if (ext.size() > room / 2) {   // a "name" that is nearly all extension keeps its start instead
        stem += ext;
        ext.clear();
    }
    stem = cutUtf8(stem, room - number.size() - ext.size());
    return fs::path(stem + number + ext);
}

struct Trash {
    fs::path folder;
    fs::path top;   // the volume's top folder, for a trash of its own: info paths are relative to it
};

dev_t deviceOf(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? st.st_dev : dev_t(-1);
}

// The folder at the top of the file system that holds item's folder (its mount point).
fs::path volumeTop(const fs::path& item) {
    fs::path top = item.parent_path();
    const dev_t dev = deviceOf(top);
    while (top.has_relative_path() && deviceOf(top.parent_path()) == dev) top = top.parent_path();
    return top;
}

// The trash of another volume, in the freedesktop order: $top/.Trash/$uid when an
// administrator made $top/.Trash (a sticky folder, not a link), else $top/.Trash-$uid.
std::optional<fs::path> volumeTrash(const fs::path& top) {
    const std::string uid = std::to_string(::getuid());
    struct stat st {};
    const fs::path shared = top / ".Trash";
    if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        const fs::path mine = shared / uid;
        if (::mkdir(mine.c_str(), 0700) == 0 || errno == EEXIST) {
            if (::lstat(mine.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()) return mine;
        }
    }
    const fs::path own = top / (".Trash-" + uid);
    if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
    if (::lstat(own.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return std::nullopt;
    return own;
}

} // namespace

XdgFolders XdgFolders::from(const Environment& env) {
    XdgFolders f;
    auto home = env.get("HOME");
    f.home = home && !home->empty() ? fs::path(*home) : passwdHome();
    f.configHome = absoluteOr(env.get("XDG_CONFIG_HOME"), f.home / ".config");
    f.dataHome = absoluteOr(env.get("XDG_DATA_HOME"), f.home / ".local" / "share");
    if (const fs::path runtime = absoluteOr(env.get("XDG_RUNTIME_DIR"), {}); !runtime.empty()) f.runtimeDir = runtime;
    if (auto dirs = env.get("XDG_DATA_DIRS")) {
        std::string_view rest = *dirs;
        while (!rest.empty()) {
            const auto colon = rest.find(':');
            const fs::path dir(std::string(rest.substr(0, colon)));
            if (dir.is_absolute()) f.dataDirs.push_back(dir);
            rest.remove_prefix(colon == std::string_view::npos ? rest.size() : colon + 1);
        }
    }
    if (f.dataDirs.empty()) f.dataDirs = {"/usr/local/share", "/usr/share"};
    return f;
}

std::vector<fs::path> XdgFolders::applicationFolders() const {
    std::vector<fs::path> out{dataHome / "applications"};
    for (const fs::path& dir : dataDirs) out.push_back(dir / "applications");
    return out;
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

fs::path DesktopFileSystem::moveToTrash(const fs::path& item) {
    std::error_code ec;
    fs::path source = fs::absolute(item, ec).lexically_normal();
    if (ec) throw FileError(item.string() + ": " + ec.message());
    if (!source.has_filename()) source = source.parent_path();
    if (!exists(source)) throw FileError(source.string() + ": no such file or folder");

    // An item on another file system than the home trash goes to its own volume's trash: a move
    // between file systems would be a copy.
    Trash trash{trashFolder(), {}};
    createFolders(trash.folder);
    if (deviceOf(source.parent_path()) != deviceOf(trash.folder)) {
        const fs::path top = volumeTop(source);
        auto folder = volumeTrash(top);
        if (!folder)
            throw FileError(source.string() + ": cannot move to the trash: it is on another file system than " +
                            trash.folder.string() + ", and " + top.string() + " has no trash of ours");
        trash = Trash{*folder, top};
    }
    return moveInto(trash.folder, trash.top, source);
}

fs::path DesktopFileSystem::moveInto(const fs::path& trash, const fs::path& top, const fs::path& source) {
    std::error_code ec;
    fs::path files = trash / "files";
    fs::path info = trash / "info";
    createFolders(files);
    createFolders(info);
    const fs::path recorded = top.empty() ? source : source.lexically_relative(top);

    // Claim a name by creating its info file exclusively, so two programs never pick the same one.
    const fs::path name = source.filename();
    for (int n = 1; n < 10000; ++n) {
        fs::path base = candidate(name, n);
        fs::path infoFile = info / (base.string() + std::string(kInfoSuffix));
        fs::path target = files / base;
        if (exists(target)) continue;
        int fd = ::open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            throw FileError(infoFile.string() + ": " + std::strerror(errno));
        }
        std::string text = "[Trash Info]\nPath=" + percentEncoded(recorded.string()) +
                           "\nDeletionDate=" + localDate(clock_()) + "\n";
        bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ok = ::close(fd) == 0 && ok;
        if (!ok) {
            int err = errno;
            ::unlink(infoFile.c_str());
            throw FileError(infoFile.string() + ": " + std::strerror(err));
        }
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
