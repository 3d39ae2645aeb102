/*
 * Reports files that newly appear in a folder, once their size has stopped changing. A folder
 * event notes the time and requests a delayed rescan, which compares the listing with known_ and
 * holds each new file in sizes_ and seen_ until two scans in a row find the same size. Such files
 * then move to known_ and go to onNew_ together. While some are still held, rescan requests the
 * next scan itself, without waiting for an event.
 */
#include "macro/FolderWatch.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace varnok {

namespace fs = std::filesystem;

namespace {

std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

long long sizeOf(const std::string& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    return ec ? -1 : static_cast<long long>(size);
}

} // namespace

FolderWatch::FolderWatch(std::string path, Scheduler& scheduler, platform::FileWatch* files, OnNew onNew)
    : path_(std::move(path)), scheduler_(scheduler), onNew_(std::move(onNew)), lastEvent_(scheduler.now()) {
    // Whatever is there at the start counts as known and is not reported.
    for (const std::string& p : list(path_)) known_.insert(p);
    if (!files) return;
    source_ = files->watchFolder(path_, guard_.wrap([this](platform::FolderChange change) { changed(change); }));
}

FolderWatch::~FolderWatch() {
    guard_.end();
    stop();
}

void FolderWatch::stop() {
    source_.reset();
    rescan_.cancel();
    pending_ = false;
}

const std::vector<std::string>& FolderWatch::partial() {
    static const std::vector<std::string> list{"download", "crdownload", "part", "partial", "tmp"};
    return list;
}

std::vector<std::string> FolderWatch::list(const std::string& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return out;
    const auto& skip = partial();
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        std::string ext = it->path().extension().string();
        if (!ext.empty()) ext = lowerAscii(ext.substr(1));
        // A download is skipped under its temporary name: "a.zip.part" is passed over, and "a.zip"
        // counts as new after the rename.
        if (!ext.empty() && std::find(skip.begin(), skip.end(), ext) != skip.end()) continue;
        out.push_back((fs::path(folder) / name).string());
    }
    return out;
}

std::vector<std::string> FolderWatch::added(const std::set<std::string>& before, const std::vector<std::string>& now) {
    std::vector<std::string> out;
    for (const std::string& p : now)
        if (!before.count(p)) out.push_back(p);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

void FolderWatch::changed(platform::FolderChange change) {
    if (change == platform::FolderChange::gone) {
        // The folder itself went: dead until the center replaces the watch.
        source_.reset();
        return;
    }
    lastEvent_ = scheduler_.now();
    request();
}

void FolderWatch::request() {
    // A burst of events shares one rescan, and later events do not push it back.
    if (pending_) return;
    pending_ = true;
    rescan_ = scheduler_.after(rescanDelay, guard_.wrap([this] { rescan(); }));
}

void FolderWatch::rescan() {
    // Cleared first, or the request at the end would be ignored.
    pending_ = false;
    const std::vector<std::string> now = list(path_);
    std::vector<Arrival> arrivals;
    for (const std::string& p : added(known_, now)) {
        const long long size = sizeOf(p);
        // Keeps the time of the first sighting; later scans do not move it.
        seen_.try_emplace(p, lastEvent_);
        auto it = sizes_.find(p);
        // Sizes of 100, 250 and 250 in three scans report the file at the third.
        if (it != sizes_.end() && it->second == size) {
            arrivals.push_back({p, seen_[p]});
            sizes_.erase(it);
            seen_.erase(p);
        } else {
            sizes_[p] = size;
        }
    }
    const std::set<std::string> listed(now.begin(), now.end());
    // Names that have gone are forgotten, so a file deleted and later put back is reported again.
    // New files still changing stay out of known_, so that the next scan looks at them once more.
    std::set<std::string> kept;
    for (const std::string& p : known_)
        if (listed.count(p)) kept.insert(p);
    for (const Arrival& a : arrivals) kept.insert(a.path);
    known_ = std::move(kept);
    std::erase_if(sizes_, [&](const auto& kv) { return !listed.count(kv.first); });
    std::erase_if(seen_, [&](const auto& kv) { return !listed.count(kv.first); });
    if (!sizes_.empty()) request();
    // Last: the center may drop this watch while it hears of the arrivals.
    if (!arrivals.empty() && onNew_) onNew_(arrivals);
}

} // namespace varnok
