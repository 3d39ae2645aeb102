/*
 * Hands folder changes from one inotify descriptor to the listeners. watchFolder files each
 * listener under the kernel's watch number, and pump folds the waiting events into one notice per
 * folder before it calls anyone. A destroyed handle comes back through drop, which ends the kernel
 * watch with its last listener. The table holds bare pointers to handles the callers own, so a
 * handle must leave the table before it is gone.
 */
#include "platform/linux/InotifyFileWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>

namespace varnok::platform {

namespace {
constexpr std::uint32_t kEntries = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
// IN_IGNORED needs no place in the watch mask: the kernel sends it by itself whenever a watch
// ends.
constexpr std::uint32_t kGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED;
} // namespace

struct InotifyFileWatch::Listener final : FolderWatchHandle {
    // Leads to a cell that the watcher empties when it is destroyed, so a handle may outlive the
    // watcher.
    std::weak_ptr<InotifyFileWatch*> owner;
    int wd = -1;
    std::function<void(FolderChange)> onChange;
    // Set once pump has removed the watch itself, so that the destructor has nothing left to drop.
    bool over = false;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    ~Listener() override {
        *alive = false;
        if (auto o = owner.lock(); o && *o && !over) (*o)->drop(wd, this);
    }
};

InotifyFileWatch::InotifyFileWatch()
    : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), self_(std::make_shared<InotifyFileWatch*>(this)) {}

InotifyFileWatch::~InotifyFileWatch() {
    *self_ = nullptr;
    if (fd_ >= 0) ::close(fd_);
}

std::unique_ptr<FolderWatchHandle> InotifyFileWatch::watchFolder(const std::filesystem::path& folder,
                                                                 std::function<void(FolderChange)> onChange) {
    if (fd_ < 0) return nullptr;
    // The kernel replaces the mask of a folder already watched, which does no harm here because
    // each call passes the same one.
    const int wd = ::inotify_add_watch(fd_, folder.c_str(), kEntries | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    if (wd < 0) return nullptr;
    auto listener = std::make_unique<Listener>();
    listener->owner = self_;
    listener->wd = wd;
    listener->onChange = std::move(onChange);
    watches_[wd].push_back(listener.get());
    return listener;
}

void InotifyFileWatch::drop(int wd, Listener* listener) {
    auto it = watches_.find(wd);
    if (it == watches_.end()) return;
    auto& list = it->second;
    list.erase(std::remove(list.begin(), list.end(), listener), list.end());
    if (list.empty()) {
        watches_.erase(it);
        ::inotify_rm_watch(fd_, wd);
    }
}

std::size_t InotifyFileWatch::pump() {
    if (fd_ < 0) return 0;
    std::map<int, bool> changed;   // wd → gone
    bool overflow = false;
    std::size_t count = 0;
    alignas(inotify_event) std::array<char, 16384> buf;
    for (;;) {
        const ssize_t n = ::read(fd_, buf.data(), buf.size());
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buf.data() + at);
            // A record is the header plus len bytes of name: with a 16-byte header and len 16, the
            // next one starts 32 bytes on.
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            ++count;
            if (e->mask & IN_Q_OVERFLOW) overflow = true;
            // The overflow record carries the watch number -1 and belongs to no folder.
            if (e->wd < 0) continue;
            bool& gone = changed[e->wd];
            gone = gone || (e->mask & kGone);
        }
    }
    // try_emplace leaves a folder already marked as gone as it is.
    if (overflow)
        for (const auto& [wd, list] : watches_) changed.try_emplace(wd, false);

    // A listener may drop any watch while it is told, so each is told only while it still exists.
    struct Call {
        std::shared_ptr<bool> alive;
        std::function<void(FolderChange)> fn;
        FolderChange change;
    };
    // Each call holds its own copy of the function, so a listener may destroy its own handle while
    // it runs.
    std::vector<Call> calls;
    for (const auto& [wd, gone] : changed) {
        auto it = watches_.find(wd);
        // Late events of a dropped watch, such as its IN_IGNORED, end here.
        if (it == watches_.end()) continue;
        for (Listener* l : it->second) {
            if (gone) l->over = true;
            calls.push_back({l->alive, l->onChange, gone ? FolderChange::gone : FolderChange::entries});
        }
        if (gone) {
            watches_.erase(it);
            ::inotify_rm_watch(fd_, wd);
        }
    }
    for (const Call& c : calls)
        if (*c.alive && c.fn) c.fn(c.change);
    return count;
}

} // namespace varnok::platform
