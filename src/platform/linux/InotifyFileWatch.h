#pragma once
// Folder watches over one inotify descriptor. Creating, deleting and moving entries (and a queue
// overflow, which may hide any of them) are "entries changed"; the folder's own deletion or move,
// and the kernel dropping the watch, are "gone". Writes into a file are not watched: whoever listens
// rescans until sizes settle.
//
// Nothing here waits: the owner reads the descriptor when it is readable (a socket notifier on a
// desktop, poll in a test) and calls pump() on the main thread, which delivers every change read.

#include "platform/FileWatch.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace varnok::platform {

class InotifyFileWatch final : public FileWatch {
public:
    InotifyFileWatch();
    ~InotifyFileWatch() override;
    InotifyFileWatch(const InotifyFileWatch&) = delete;
    InotifyFileWatch& operator=(const InotifyFileWatch&) = delete;

    // -1 when the system gave no inotify descriptor: every watch is then refused.
    int fd() const { return fd_; }
    std::unique_ptr<FolderWatchHandle> watchFolder(const std::filesystem::path& folder,
                                                   std::function<void(FolderChange)> onChange) override;
    // Reads what is waiting (never blocks) and tells the listeners; the number of events read.
    std::size_t pump();

    struct Listener;

private:
    void drop(int wd, Listener* listener);

    int fd_ = -1;
    // The kernel gives one descriptor per folder, so two watches of a folder share it.
    std::map<int, std::vector<Listener*>> watches_;
    std::shared_ptr<InotifyFileWatch*> self_;
};

} // namespace varnok::platform
