#pragma once
// Watching folders: the owner hears, on the main thread, that a folder's entries changed or that the
// folder itself went (deleted, moved or renamed). After "gone" the watch is over; the owner ends a
// watch by dropping it.

#include <filesystem>
#include <functional>
#include <memory>

namespace varnok::platform {

enum class FolderChange { entries, gone };

class FolderWatchHandle {
public:
    virtual ~FolderWatchHandle() = default;
};

class FileWatch {
public:
    virtual ~FileWatch() = default;
    // Null when the folder cannot be watched (missing, unreadable, no room for another watch).
    virtual std::unique_ptr<FolderWatchHandle> watchFolder(const std::filesystem::path& folder,
                                                           std::function<void(FolderChange)> onChange) = 0;
};

} // namespace varnok::platform
