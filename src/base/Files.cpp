/*
 * Reads whole files into memory and replaces files by writing a sibling and renaming it over the
 * target, so that a reader finds either the old bytes or the new ones. Errors of the system
 * surface as FileError with the path and the system's text, except where a state or an empty
 * result is the answer. The plain-file readers judge what they have opened, not the name.
 * temporaryName and parseTemporaryName are two halves of one format and must change together,
 * since a cleaner finds abandoned siblings by it.
 */
#include "base/Files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>

namespace varnok {

static std::string reason(int err) { return std::strerror(err); }

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw FileError(path.string() + ": " + reason(errno));
    // Straight into the string, a large piece at a time: a stream copy costs more than the disk.
    std::string out;
    constexpr std::size_t kPiece = 1 << 16;
    // Room for the whole file and the last piece, so that a file of megabytes is not copied as it grows.
    std::error_code sized;
    // The size is only a hint: when it cannot be had, the string just grows as the pieces come in.
    if (const auto size = fs::file_size(path, sized); !sized) out.reserve(static_cast<std::size_t>(size) + kPiece);
    while (in) {
        const std::size_t have = out.size();
        out.resize(have + kPiece);
        in.read(out.data() + have, static_cast<std::streamsize>(kPiece));
        // Cut back to what arrived. A file of 70000 bytes gives 65536, then 4464; the short read
        // sets the stream's end and the loop stops.
        out.resize(have + static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) throw FileError(path.string() + ": read failed");
    return out;
}

PlainFile readPlainFileAt(int folder, const char* name, const fs::path& path) {
    // Non-blocking, so that a pipe put in its place cannot hold the reader.
    const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT) return {};
        // With O_NOFOLLOW a link as the last name fails with ELOOP, which is an answer here and
        // not an error.
        if (err == ELOOP) return {PlainFile::State::other, {}};
        throw FileError(path.string() + ": " + reason(err));
    }
    struct stat st {};
    // Asked of the open descriptor, so a swap of the name after the open cannot change the answer.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {PlainFile::State::other, {}};
    }
    PlainFile out{PlainFile::State::read, {}};
    constexpr std::size_t kPiece = 1 << 16;
    for (;;) {
        const std::size_t have = out.bytes.size();
        out.bytes.resize(have + kPiece);
        const ssize_t n = ::read(fd, out.bytes.data() + have, kPiece);
        // Kept at once, before the resize or the close can change errno.
        const int err = errno;
        out.bytes.resize(have + static_cast<std::size_t>(n > 0 ? n : 0));
        // The empty piece is already cut off, so the retry reads on at the same place.
        if (n < 0 && err == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            throw FileError(path.string() + ": " + reason(err));
        }
        if (n == 0) break;
    }
    ::close(fd);
    return out;
}

PlainFile readPlainFile(const fs::path& path) { return readPlainFileAt(AT_FDCWD, path.c_str(), path); }

namespace {

// Each missing folder on the way, made with the mode given.
void makeFolders(const fs::path& folder, unsigned mode) {
    std::error_code ec;
    // The climb ends at a folder that exists or, for a relative path, at the empty parent: "a/b",
    // "a", "".
    if (folder.empty() || fs::is_directory(folder, ec)) return;
    makeFolders(folder.parent_path(), mode);
    // EEXIST passes because another process may have made the folder since the check.
    if (::mkdir(folder.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST)
        throw FileError(folder.string() + ": " + reason(errno));
}

} // namespace

void writeFileAtomically(const fs::path& path, std::string_view bytes, unsigned mode, unsigned folderMode) {
    if (path.has_parent_path()) makeFolders(path.parent_path(), folderMode);
    // A file closed to others stays closed after the rewrite.
    std::optional<mode_t> kept;
    // lstat, so a link is not taken for the file it leads to: it lends no mode, and the rename
    // replaces the link itself.
    if (struct stat st {}; ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) kept = st.st_mode & 07777;
    fs::path tmp = path.parent_path() / temporaryName(path.filename().string());
    // When old bits are to be kept, the file starts open to its owner alone; fchmod then sets the
    // exact bits, which the umask does not touch.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kept ? S_IRUSR | S_IWUSR : static_cast<mode_t>(mode));
    if (fd < 0) throw FileError(path.string() + ": " + reason(errno));
    if (kept && ::fchmod(fd, *kept) != 0) {
        const int err = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        throw FileError(path.string() + ": " + reason(err));
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            throw FileError(path.string() + ": " + reason(err));
        }
        // A write may take fewer bytes than offered, so the next one starts where it stopped.
        written += static_cast<std::size_t>(n);
    }
    // Flushed before the rename, so that the name does not pass to bytes still waiting to reach
    // the disk.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        throw FileError(path.string() + ": " + reason(err));
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        throw FileError(path.string() + ": " + reason(err));
    }
}

std::string temporaryName(std::string_view name) {
    std::random_device rd;
    // The process number lets a cleaner see whether the writer still runs; the random one keeps
    // two writes of one process apart.
    return std::string(name) + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(rd());
}

std::optional<TemporaryName> parseTemporaryName(std::string_view name) {
    // The last mark counts, as the target's own name may contain one. "a.json.tmp-12-7" gives
    // "a.json" and process 12; "a.json.tmp-7" gives "a.json" alone.
    const auto at = name.rfind(".tmp-");
    if (at == std::string_view::npos || at == 0) return std::nullopt;
    const std::string_view tail = name.substr(at + 5);
    const auto dash = tail.find('-');
    const std::string_view first = tail.substr(0, dash);
    auto digits = [](std::string_view d) {
        return !d.empty() && d.size() <= 20 && std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(first)) return std::nullopt;
    TemporaryName out{std::string(name.substr(0, at)), std::nullopt};
    if (dash == std::string_view::npos) return out;
    // Nine digits at most, so that stol cannot overflow even a 32-bit long.
    if (!digits(tail.substr(dash + 1)) || first.size() > 9) return std::nullopt;
    out.process = std::stol(std::string(first));
    return out;
}

std::optional<std::uintmax_t> fileSize(const fs::path& path) {
    std::error_code ec;
    auto n = fs::file_size(path, ec);
    if (ec) return std::nullopt;
    return n;
}

} // namespace varnok
