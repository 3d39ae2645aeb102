#include "base/Files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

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
    while (in) {
        const std::size_t have = out.size();
        out.resize(have + kPiece);
        in.read(out.data() + have, static_cast<std::streamsize>(kPiece));
        out.resize(have + static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) throw FileError(path.string() + ": read failed");
    return out;
}

void writeFileAtomically(const fs::path& path, std::string_view bytes, unsigned mode) {
    std::error_code ec;
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path(), ec);
        if (ec) throw FileError(path.parent_path().string() + ": " + ec.message());
    }
    std::random_device rd;
    fs::path tmp = path;
    tmp += ".tmp-" + std::to_string(rd()) + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0) throw FileError(path.string() + ": " + reason(errno));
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
        written += static_cast<std::size_t>(n);
    }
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

std::optional<std::uintmax_t> fileSize(const fs::path& path) {
    std::error_code ec;
    auto n = fs::file_size(path, ec);
    if (ec) return std::nullopt;
    return n;
}

} // namespace varnok
