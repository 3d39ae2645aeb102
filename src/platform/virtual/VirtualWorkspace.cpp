/*
 * Plays the part of the system's application list: it starts, fronts, hides and quits simulated
 * applications and tells observers about it. State such as the front application changes at once,
 * while observers are called later through the scheduler with a copy of the application's info.
 * Openings pass through launchThen(), which waits for a simulated launch before it changes
 * anything. Happenings are also reported through note() in the order they occur.
 */
#include "platform/virtual/VirtualWorkspace.h"

#include <algorithm>

namespace varnok::platform {

// The own identifier is set first because own() looks the program up by it. Finder gets process id
// 401 and the program 402, as the counter is raised before use.
VirtualWorkspace::VirtualWorkspace(Scheduler& scheduler, std::string own) : scheduler_(scheduler) {
    ownBundleID = std::move(own);
    install("com.apple.finder", "Finder", "/System/Library/CoreServices/Finder.app");
    launchNow("com.apple.finder", false);
    front_ = app("com.apple.finder");   // where the session starts: no change to report
    install(ownBundleID, "Varnok", "/Applications/Varnok.app");
    launchNow(ownBundleID, false);
}

// Installing the same identifier again returns the existing entry with its old name and location.
// Without an identifier the location decides instead. The entries are held by pointer, so a
// returned reference stays valid when the list grows.
VirtualApp& VirtualWorkspace::install(const std::string& bundleID, const std::string& name,
                                      const std::filesystem::path& location) {
    if (VirtualApp* existing = bundleID.empty() ? appAt(location) : app(bundleID)) return *existing;
    auto a = std::make_unique<VirtualApp>();
    a->info.bundleID = bundleID;
    a->info.name = name;
    a->info.location = location;
    apps_.push_back(std::move(a));
    return *apps_.back();
}

// The first match wins. Copies are appended behind the application they were made from, so they
// never take its place here. An empty identifier finds nothing, even if an entry has none.
VirtualApp* VirtualWorkspace::app(const std::string& bundleID) {
    for (auto& a : apps_)
        if (!bundleID.empty() && a->info.bundleID == bundleID) return a.get();
    return nullptr;
}

VirtualApp* VirtualWorkspace::appAt(const std::filesystem::path& location) {
    const auto want = location.lexically_normal();
    for (auto& a : apps_)
        if (a->info.location.lexically_normal() == want) return a.get();
    return nullptr;
}

std::vector<RunningApp> VirtualWorkspace::runningApplications() const {
    std::vector<RunningApp> out;
    for (const auto& a : apps_)
        if (a->running) out.push_back(a->info);
    return out;
}

std::optional<RunningApp> VirtualWorkspace::frontmostApplication() const {
    if (front_ && front_->running) return front_->info;
    return std::nullopt;
}

bool VirtualWorkspace::ownHidden() const {
    for (const auto& a : apps_)
        if (a->info.bundleID == ownBundleID) return a->hidden;
    return false;
}

void VirtualWorkspace::hideOwn() {
    own().hidden = true;
    note("hide:" + ownBundleID);
}

void VirtualWorkspace::unhideOwnWithoutActivation() {
    own().hidden = false;
    note("unhide:" + ownBundleID);
}

void VirtualWorkspace::activateOwn() {
    // Coming to the front shows a hidden program, as on the Mac.
    own().hidden = false;
    makeFront(own());
}

// Searches the list instead of returning front_, which is a pointer to const, and gives null if
// the front application no longer runs.
VirtualApp* VirtualWorkspace::front() {
    for (auto& a : apps_)
        if (a->running && a.get() == front_) return a.get();
    return nullptr;
}

VirtualApp* VirtualWorkspace::running(std::int32_t pid) {
    for (auto& a : apps_)
        if (a->running && a->info.pid == pid) return a.get();
    return nullptr;
}

// Starts without the launch delay and ignores launchError. The note carries the process id,
// because the bundle identifier alone would not tell the copy from the first.
VirtualApp& VirtualWorkspace::launchCopy(const std::string& bundleID, const std::string& name) {
    auto a = std::make_unique<VirtualApp>();
    a->info.bundleID = bundleID;
    a->info.name = name;
    if (const VirtualApp* first = app(bundleID)) a->info.location = first->info.location;
    a->running = true;
    a->info.pid = ++nextPid_;
    apps_.push_back(std::move(a));
    VirtualApp& copy = *apps_.back();
    note("launched:" + bundleID + ":" + std::to_string(copy.info.pid));
    launched(copy);
    return copy;
}

void VirtualWorkspace::removeCopy(std::int32_t pid) {
    VirtualApp* a = running(pid);
    // The first entry of an identifier is refused, so only real copies can leave the list; quit()
    // merely marks an application as not running.
    if (!a || a == app(a->info.bundleID)) return;
    // Taken before the entry is destroyed below. front_ is then set to null before makeFront()
    // compares against it, and Finder takes over if it runs.
    const bool wasFront = front_ == a;
    note("quit:" + a->info.bundleID + ":" + std::to_string(pid));
    quitted(a->info);
    std::erase_if(apps_, [a](const std::unique_ptr<VirtualApp>& x) { return x.get() == a; });
    if (wasFront) {
        front_ = nullptr;
        if (VirtualApp* f = app("com.apple.finder"); f && f->running) makeFront(*f);
    }
}

// An application already in front causes neither a note nor a call to observers.
void VirtualWorkspace::makeFront(VirtualApp& a) {
    if (front_ == &a) return;
    front_ = &a;
    note("front:" + a.info.bundleID);
    // Copied because the application may have quit or left the list by the time the posted call
    // runs.
    RunningApp info = a.info;
    // Observers hear of the change later on the main queue, as from the notification center.
    scheduler_.post([this, info] {
        // An observer may add or remove observers while it is called. Walking a copy keeps the
        // loop valid, and the lookup skips those that an earlier one has just removed.
        auto copy = observers_;
        for (auto& [id, fn] : copy)
            if (observers_.count(id)) fn(info);
    });
}

// Skips launchSeconds and launchError. An application that already runs keeps its process id and
// is at most brought to the front.
void VirtualWorkspace::launchNow(const std::string& bundleID, bool bringFront) {
    VirtualApp* a = app(bundleID);
    if (!a) return;
    if (!a->running) {
        a->running = true;
        a->info.pid = ++nextPid_;
        launched(*a);
    }
    if (bringFront) makeFront(*a);
}

void VirtualWorkspace::launched(VirtualApp& a) {
    RunningApp info = a.info;
    scheduler_.post([this, info] {
        auto copy = launchObservers_;
        for (auto& [id, fn] : copy)
            if (launchObservers_.count(id)) fn(info);
    });
}

void VirtualWorkspace::quit(const std::string& bundleID) {
    VirtualApp* a = app(bundleID);
    if (!a || !a->running) return;
    // Comes before the process id is reset to 0, so that observers learn which process ended.
    quitted(a->info);
    a->running = false;
    a->info.pid = 0;
    note("quit:" + bundleID);
    if (front_ == a) {
        front_ = nullptr;
        if (VirtualApp* f = app("com.apple.finder"); f && f->running) makeFront(*f);
    }
}

bool VirtualWorkspace::bringToFront(const std::string& bundleID) {
    VirtualApp* a = app(bundleID);
    if (!a || !a->running) return false;
    makeFront(*a);
    return true;
}

// Common path of openApplication() and open(). Even when no application is found, the completion
// arrives through the scheduler and not inside the call, so callers see one order of events for
// success and failure.
void VirtualWorkspace::launchThen(VirtualApp* a, const std::filesystem::path& path, const OpenOptions& options,
                                  std::vector<std::string> urls, OpenCompletion completion) {
    if (!a) {
        note("openFailed:" + path.string());
        OpenResult r;
        r.error = "アプリケーション“" + path.stem().string() + "”が見つかりません。";
        scheduler_.post([completion, r] { if (completion) completion(r); });
        return;
    }
    // A running application answers after 0.05 seconds; another needs its own launch time, 0.3 by
    // default.
    const double delay = a->running ? 0.05 : a->launchSeconds;
    const std::string id = a->info.bundleID;
    const std::filesystem::path location = a->info.location;
    note("open:" + (id.empty() ? location.string() : id));
    scheduler_.after(delay, [this, id, location, options, urls, completion] {
        // Looked up again after the delay instead of keeping the pointer, since the entry may have
        // changed or gone meanwhile. The location serves for applications without an identifier.
        VirtualApp* app = id.empty() ? appAt(location) : this->app(id);
        OpenResult r;
        if (!app) {
            r.error = "アプリケーションが見つかりません。";
        } else if (!app->running && app->launchError) {
            // A set launchError matters only when a launch is needed; an application that is
            // running by now still opens the files.
            r.error = *app->launchError;
            note("launchFailed:" + app->info.bundleID);
        } else {
            if (!app->running) {
                app->running = true;
                app->info.pid = ++nextPid_;
                note("launched:" + app->info.bundleID);
                launched(*app);
            }
            for (const auto& u : urls) app->openedFiles.push_back(u);
            app->openings.push_back(options);
            if (!options.arguments.empty()) {
                std::string t = "arguments:" + app->info.bundleID + (options.newInstance ? ":new" : "");
                for (const auto& a : options.arguments) t += " " + a;
                note(t);
            }
            if (options.activate) makeFront(*app);
            r.app = app->info;
            // Arguments that do not begin with a dash count as opened items: the arguments "-x"
            // and "a.txt" with no urls give just "a.txt".
            std::vector<std::string> opened = urls;
            for (const auto& a : options.arguments)
                if (!a.starts_with("-")) opened.push_back(a);
            if (onOpened) onOpened(*app, opened);
        }
        if (completion) completion(r);
    });
}

void VirtualWorkspace::openApplication(const std::filesystem::path& path, const OpenOptions& options,
                                       OpenCompletion completion) {
    launchThen(appAt(path), path, options, {}, std::move(completion));
}

void VirtualWorkspace::open(const std::vector<std::string>& urls, const std::filesystem::path& path,
                            const OpenOptions& options, OpenCompletion completion) {
    launchThen(appAt(path), path, options, urls, std::move(completion));
}

bool VirtualWorkspace::openURL(const std::string& url) {
    openedURLs.push_back(url);
    note("url:" + url);
    if (onOpenedURL) onOpenedURL(url);
    return true;
}

// Unlike openURL(), leaves openedURLs as it is.
void VirtualWorkspace::openedElsewhere(const std::string& url) {
    note("url:" + url);
    if (onOpenedURL) onOpenedURL(url);
}

bool VirtualWorkspace::hide(std::int32_t pid) {
    for (auto& a : apps_)
        if (a->running && a->info.pid == pid) {
            a->hidden = true;
            note("hide:" + a->info.bundleID);
            return true;
        }
    return false;
}

// Notes only a real change, whereas hide() notes every successful call, even for an application
// already hidden.
void VirtualWorkspace::unhide(std::int32_t pid) {
    for (auto& a : apps_)
        if (a->running && a->info.pid == pid && a->hidden) {
            a->hidden = false;
            note("unhide:" + a->info.bundleID);
        }
}

// The option has no effect here. False means either that the application refuses, which is noted,
// or that no running one has this process id.
bool VirtualWorkspace::activate(std::int32_t pid, ActivateOption) {
    for (auto& a : apps_) {
        if (!a->running || a->info.pid != pid) continue;
        if (a->refusesActivation) {
            note("activateRefused:" + a->info.bundleID);
            return false;
        }
        makeFront(*a);
        return true;
    }
    return false;
}

ObserverID VirtualWorkspace::observeFrontApplication(std::function<void(const RunningApp&)> observer) {
    const ObserverID id = nextObserver_++;
    observers_[id] = std::move(observer);
    return id;
}

ObserverID VirtualWorkspace::observeLaunch(std::function<void(const RunningApp&)> observer) {
    const ObserverID id = nextObserver_++;
    launchObservers_[id] = std::move(observer);
    return id;
}

ObserverID VirtualWorkspace::observeQuit(std::function<void(const RunningApp&)> observer) {
    const ObserverID id = nextObserver_++;
    quitObservers_[id] = std::move(observer);
    return id;
}

// The three kinds of observer draw their ids from one counter, so an id is in at most one map and
// erasing it from all three is harmless.
void VirtualWorkspace::removeObserver(ObserverID id) {
    observers_.erase(id);
    launchObservers_.erase(id);
    quitObservers_.erase(id);
}

// Observers hear of it later on the main queue, as of a launch.
void VirtualWorkspace::quitted(RunningApp info) {
    scheduler_.post([this, info = std::move(info)] {
        auto copy = quitObservers_;
        for (auto& [id, fn] : copy)
            if (quitObservers_.count(id)) fn(info);
    });
}

// Without a Dock the notification is neither recorded nor noted.
void VirtualWorkspace::sendDockNotification(const std::string& name) {
    if (!dockPresent) return;
    dockNotifications.push_back(name);
    note("dock:" + name);
}

} // namespace varnok::platform
