#pragma once
// The user's folders and the few file operations that mean something to the system (the trash, cloud
// downloads). Plain reading and writing go through std::filesystem and base/Files.h; the queries here
// exist so that every caller asks one place, and tests can root everything in a temporary folder.

#include "base/Scheduler.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::platform {

namespace fs = std::filesystem;

class FileSystem {
public:
    virtual ~FileSystem() = default;

    virtual fs::path homeFolder() const = 0;
    // Another user's home folder, for "~name"; none when there is no such user.
    virtual std::optional<fs::path> homeFolder(std::string_view /*user*/) const { return std::nullopt; }
    // The first application-support folder of the user domain.
    virtual fs::path applicationSupportFolder() const = 0;

    // Moves a file or folder to the user's trash; returns where it went. Throws FileError.
    virtual fs::path moveToTrash(const fs::path& item) = 0;
    // The user's own trash folder, where moveToTrash puts what lies on the home's volume.
    virtual fs::path trashFolder() const = 0;
    // This user's private folder for files that live as long as the login; none where the host
    // names none.
    virtual std::optional<fs::path> runtimeFolder() const { return std::nullopt; }
    // Asks the cloud drive to bring down a file that is only a placeholder; returns at once.
    virtual void requestDownload(const fs::path& file) = 0;

    // Something (a file, a folder, even a dangling link) is at the path.
    virtual bool exists(const fs::path& path) const;
    virtual bool isFolder(const fs::path& path) const;
    // None when the file is missing or its attributes cannot be read.
    virtual std::optional<std::uintmax_t> size(const fs::path& file) const;
    virtual std::optional<TimePoint> modified(const fs::path& path) const;
    // The names directly inside a folder, sorted; none when the folder cannot be listed.
    virtual std::optional<std::vector<std::string>> list(const fs::path& folder) const;
    // Creates a folder with its missing parents. Throws FileError.
    virtual void createFolders(const fs::path& folder);
    // Renames an item to a new path on the same volume. Throws FileError.
    virtual void move(const fs::path& from, const fs::path& to);
};

} // namespace varnok::platform
