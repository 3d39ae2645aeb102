/*
 * Default file queries and operations on top of std::filesystem. Here exists, isFolder, modified
 * and list report a failure as false or none, while createFolders and move throw a FileError that
 * names the path.
 */
#include "platform/FileSystem.h"

#include "base/Files.h"

#include <algorithm>
#include <chrono>

namespace varnok::platform {

bool FileSystem::exists(const fs::path& path) const {
    std::error_code ec;
    // Asks about the link itself, since following it would report a dangling link as missing.
    return fs::exists(fs::symlink_status(path, ec));
}

bool FileSystem::isFolder(const fs::path& path) const {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

std::optional<std::uintmax_t> FileSystem::size(const fs::path& file) const {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    return fileSize(file);
}

std::optional<TimePoint> FileSystem::modified(const fs::path& path) const {
    std::error_code ec;
    auto t = fs::last_write_time(path, ec);
    if (ec) return std::nullopt;
    // The file clock's epoch is up to the library, so the time moves to the system clock before it
    // is counted as fractional seconds since 1970.
    auto sys = std::chrono::file_clock::to_sys(t);
    return std::chrono::duration<double>(sys.time_since_epoch()).count();
}

std::optional<std::vector<std::string>> FileSystem::list(const fs::path& folder) const {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return std::nullopt;
    std::vector<std::string> names;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return std::nullopt;
        names.push_back(it->path().filename().string());
    }
    // A failed increment makes the iterator equal to the end, which stops the loop; this check
    // keeps a partial list from passing as complete.
    if (ec) return std::nullopt;
    std::sort(names.begin(), names.end());
    return names;
}

void FileSystem::createFolders(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) throw FileError(folder.string() + ": " + ec.message());
    if (!fs::is_directory(folder, ec)) throw FileError(folder.string() + ": not a folder");
}

void FileSystem::move(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) throw FileError(from.string() + " → " + to.string() + ": " + ec.message());
}

} // namespace varnok::platform
