#pragma once
// Real folder watches on Linux: the inotify watches, read on the main thread whenever the
// descriptor is readable.

#include "platform/linux/InotifyFileWatch.h"

#include <QSocketNotifier>

#include <memory>

namespace varnok::platform {

class DesktopFileWatch final : public FileWatch {
public:
    DesktopFileWatch();
    std::unique_ptr<FolderWatchHandle> watchFolder(const std::filesystem::path& folder,
                                                   std::function<void(FolderChange)> onChange) override {
        return inotify_.watchFolder(folder, std::move(onChange));
    }

private:
    InotifyFileWatch inotify_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace varnok::platform
