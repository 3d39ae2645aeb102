#pragma once
// The watcher of one folder: it notices files that are new and finished being written. A folder
// event asks for a rescan 1.5 s later (one per burst); a new file has arrived once two successive
// rescans read the same size for it. Files present when the watch started, hidden files and
// downloads still in progress are never reported.

#include "base/Scheduler.h"
#include "base/WeakGuard.h"
#include "platform/FileWatch.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace varnok {

class FolderWatch {
public:
    static constexpr double rescanDelay = 1.5;

    struct Arrival {
        std::string path;
        TimePoint seen = 0;   // the latest folder event before the rescan that first listed it
        bool operator==(const Arrival&) const = default;
    };
    using OnNew = std::function<void(const std::vector<Arrival>&)>;

    // path: already expanded. Without a watch service, or when the folder cannot be watched, the
    // watch is dead from the start.
    FolderWatch(std::string path, Scheduler& scheduler, platform::FileWatch* files, OnNew onNew);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    void stop();
    bool alive() const { return bool(source_); }
    const std::string& path() const { return path_; }

    // Extensions of files still being downloaded or written.
    static const std::vector<std::string>& partial();
    // The folder's entries worth watching, joined to the folder; none when it cannot be read.
    static std::vector<std::string> list(const std::string& folder);
    // The entries of now not in before, ascending.
    static std::vector<std::string> added(const std::set<std::string>& before, const std::vector<std::string>& now);

private:
    void changed(platform::FolderChange change);
    void request();
    void rescan();

    std::string path_;
    Scheduler& scheduler_;
    OnNew onNew_;
    std::unique_ptr<platform::FolderWatchHandle> source_;
    std::set<std::string> known_;
    bool pending_ = false;
    std::map<std::string, long long> sizes_;
    std::map<std::string, TimePoint> seen_;
    TimePoint lastEvent_ = 0;
    Timer rescan_;
    WeakGuard guard_;
};

} // namespace varnok
