// The front application and the launches from the window manager's list of windows.

#include "platform/linux/X11SessionImpl.h"

#include "base/L10n.h"
#include "platform/AppID.h"
#include "platform/linux/X11Launch.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace varnok::platform {

// Waits for the reply and returns the raw bytes, NULs included, at most 4096 of them (1024 units
// of four bytes). A missing property or a failed request gives an empty string, so callers can't
// tell the two apart.
std::string X11Session::Impl::textProperty(xcb_window_t w, xcb_atom_t a) {
    auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, a, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    std::string s;
    if (r) s.assign(static_cast<const char*>(xcb_get_property_value(r)), std::size_t(xcb_get_property_value_length(r)));
    std::free(r);
    return s;
}

// The window manager's windows, back to front.
std::vector<std::uint32_t> X11Session::Impl::clientList() {
    // The atom is looked up on first use and kept; a failed lookup leaves 0, so the next call asks
    // again.
    if (!clientStacking) clientStacking = atom("_NET_CLIENT_LIST_STACKING");
    auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, root, clientStacking, XCB_ATOM_WINDOW, 0, 4096), nullptr);
    std::vector<std::uint32_t> out;
    // A property that is missing or of another format gives an empty list. The value's length is
    // in bytes, hence the division: 12 bytes are three windows.
    if (r && r->format == 32) {
        const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
        out.assign(v, v + xcb_get_property_value_length(r) / 4);
    }
    std::free(r);
    return out;
}

// Asks the window manager rather than raising the window itself. The message names the window but
// goes to the root, where the window manager listens for it, and no answer is awaited, so the
// focus may still be elsewhere on return.
void X11Session::Impl::activateWindow(xcb_window_t w) {
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = w;
    m.type = activeWindow;
    m.data.data32[0] = 2;   // from a pager: the user's own choice
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&m));
    // Nothing here waits for a reply, which would send the buffered request along, so it has to be
    // flushed out.
    xcb_flush(c);
}

// The first 32-bit value of a property whatever its type, so it serves for window ids as well as
// for process ids. None means that it could not be read, which differs from a stored 0; callers
// check for both.
std::optional<std::uint32_t> X11Session::Impl::cardinal(xcb_window_t w, xcb_atom_t a) {
    auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, a, XCB_ATOM_ANY, 0, 1), nullptr);
    std::optional<std::uint32_t> v;
    if (r && xcb_get_property_value_length(r) >= 4) v = *static_cast<const std::uint32_t*>(xcb_get_property_value(r));
    std::free(r);
    return v;
}

// ---- the front application ----------------------------------------------------------------------

X11Workspace::X11Workspace(X11Session& session, Workspace& rest, std::int32_t ownPid, std::vector<std::string> appFolders)
    : session_(session), rest_(rest), ownPid_(ownPid), appFolders_(std::move(appFolders)) {
    // Must come before the first appOfWindow below, which gives this id to the program's own
    // windows.
    ownBundleID = rest.ownBundleID;
    session_.impl().onFront = [this] { frontChanged(); };
    session_.impl().onClients = [this] { clientsChanged(); };
    session_.impl().frontIsTerminal = [this] { return frontIsTerminal(); };
    // The windows already there are taken down silently, so that the first clientsChanged does not
    // report their applications as launched. The front application is set the same way, without
    // telling an observer.
    for (std::uint32_t w : session_.impl().clientList()) windows_.emplace_back(w, appOfWindow(w));
    front_ = frontmostApplication();
    session_.impl().front = front_ ? std::optional(front_->bundleID) : std::nullopt;
}

// The session's callbacks hold a bare pointer to this object, so they are taken back before it
// goes.
X11Workspace::~X11Workspace() {
    session_.impl().onFront = nullptr;
    session_.impl().onClients = nullptr;
    session_.impl().frontIsTerminal = nullptr;
}

// A terminal by its desktop entry's category, else by the window classes terminals give.
bool X11Workspace::frontIsTerminal() const {
    auto& d = session_.impl();
    const auto window = d.cardinal(d.root, d.activeWindow);
    if (!window || *window == 0) return false;
    const std::string cls = d.textProperty(*window, XCB_ATOM_WM_CLASS);
    std::string lower;
    // The property holds two strings, each ended by a NUL. Turning NULs into line ends lets
    // getline split them: "xterm", NUL, "XTerm", NUL becomes the lines "xterm" and "xterm". Whole
    // lines are compared, so "st" does not match a class that merely contains it.
    for (char ch : cls) lower += ch == '\0' ? '\n' : char(std::tolower(static_cast<unsigned char>(ch)));
    static const char* const kTerminals[] = {
        "xterm", "uxterm", "urxvt", "rxvt", "st", "st-256color", "stterm", "alacritty", "kitty", "gnome-terminal",
        "gnome-terminal-server", "org.gnome.terminal", "konsole", "org.kde.konsole", "xfce4-terminal", "terminator",
        "tilix", "com.gexperts.tilix", "lxterminal", "mate-terminal", "qterminal", "terminology", "foot", "footclient",
        "wezterm", "org.wezfurlong.wezterm", "eterm", "aterm", "mlterm", "sakura", "guake", "tilda", "kgx",
        "org.gnome.console", "roxterm", "yakuake", "cool-retro-term", "deepin-terminal", "ptyxis", "org.gnome.ptyxis",
        "contour", "lilyterm", "x-terminal-emulator"};
    std::istringstream names(lower);
    for (std::string name; std::getline(names, name);)
        for (const char* t : kTerminals)
            if (name == t) return true;
    // The entries as they are now: a terminal may have been installed since they were read.
    entries_.reset();
    // This call reads the entries again after the reset. For a window of the program itself appOf
    // returns before it gets that far, so entries_ can still be empty afterwards; the check below
    // covers that and an application without an entry.
    const RunningApp app = appOfWindow(*window);
    if (!entries_ || app.location.empty()) return false;
    for (const auto& e : *entries_)
        if (e.location == app.location) return e.terminal;
    return false;
}

// Desktop entries are handled here and everything else goes to rest_. A running application is
// reused unless a new instance is asked for; otherwise the entry is launched and the completion is
// kept in openings_ until clientsChanged sees a window of it or givenUp drops it.
void X11Workspace::openApplication(const std::filesystem::path& app, const OpenOptions& options, OpenCompletion completion) {
    std::error_code ec;
    if (app.extension() != ".desktop" || !std::filesystem::is_regular_file(app, ec)) {
        rest_.openApplication(app, options, std::move(completion));
        return;
    }
    auto& d = session_.impl();
    const std::string id = app.filename().string();
    entries_.reset();   // the entry may be new since the entries were read
    if (!options.newInstance)
        for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
            if (platform::sameApp(it->second.bundleID, id)) {
                // The search runs from the end of windows_, so this is the application's topmost
                // window as of the last list.
                if (options.activate) d.activateWindow(it->first);
                // The completion is handed to soon instead of being called here, and it gets a
                // copy of the application because windows_ may have changed by then.
                soon([completion = std::move(completion), found = it->second] {
                    if (completion) completion({found, std::nullopt});
                });
                return;
            }
    const Launched launched = launchDesktopEntry(app, d.display, options.arguments);
    if (launched.error) {
        soon([completion = std::move(completion), error = *launched.error] {
            if (completion) completion({std::nullopt, error});
        });
        return;
    }
    // The serial names this one opening for the timer; the id would not do, since the same entry
    // can be opened twice before a window shows.
    const std::uint64_t serial = ++nextOpening_;
    openings_.push_back({id, launched.pid, options.activate, std::move(completion), id, serial});
    // Without a timer function the opening has no time limit and waits for its window. The weak
    // pointer keeps a timer that fires after this object is gone from touching it.
    if (after)
        after(kWindowWait, [this, serial, life = std::weak_ptr<int>(life_)] {
            if (!life.expired()) givenUp(serial);
        });
}

// An application that started but shows no window is given up: what waited for it hears why.
void X11Workspace::givenUp(std::uint64_t serial) {
    const auto it = std::find_if(openings_.begin(), openings_.end(), [serial](const Opening& o) { return o.serial == serial; });
    // The window came in time and clientsChanged has already finished this opening.
    if (it == openings_.end()) return;
    // The completion is moved out and its entry erased before it is called, so it may start
    // another opening without disturbing this one.
    OpenCompletion done = std::move(it->completion);
    openings_.erase(it);
    if (done) done({std::nullopt, L("%@ 秒待っても、ウインドウが開きませんでした", std::to_string(int(kWindowWait)))});
}

// The observer is registered twice, with rest_ and here, so it hears of quits from both sources.
// The caller gets one id of our own, and restQuit_ remembers the one rest_ gave so that
// removeObserver can undo both.
ObserverID X11Workspace::observeQuit(std::function<void(const RunningApp&)> observer) {
    const ObserverID id = next_++;
    restQuit_[id] = rest_.observeQuit(observer);
    quitObservers_[id] = std::move(observer);
    return id;
}

ObserverID X11Workspace::observeLaunch(std::function<void(const RunningApp&)> observer) {
    const ObserverID id = next_++;
    restLaunch_[id] = rest_.observeLaunch(observer);
    launchObservers_[id] = std::move(observer);
    return id;
}

// An application launched when its first window appears; what waited for it goes on then.
void X11Workspace::clientsChanged() {
    auto& d = session_.impl();
    std::vector<std::pair<std::uint32_t, RunningApp>> now;
    for (std::uint32_t w : d.clientList()) {
        // A window already known keeps what was read about it the first time, which saves asking
        // the server again.
        auto known = std::find_if(windows_.begin(), windows_.end(), [w](const auto& e) { return e.first == w; });
        now.emplace_back(w, known != windows_.end() ? known->second : appOfWindow(w));
    }
    auto sameApp = [](const RunningApp& a, const RunningApp& b) {
        // Process ids decide when both are known; otherwise the bundle ids do. Pids 10 and 12 are
        // two applications even with the same id, while 0 and 12 are one if their ids match.
        return a.pid && b.pid ? a.pid == b.pid : a.bundleID == b.bundleID;
    };
    std::vector<std::pair<std::uint32_t, RunningApp>> launched;
    for (const auto& client : now) {
        const RunningApp& app = client.second;
        if (app.pid == ownPid_) continue;
        auto had = [&](const auto& e) { return sameApp(e.second, app); };
        // The second test reports an application once when several of its windows appear in the
        // same change.
        if (std::none_of(windows_.begin(), windows_.end(), had) && std::none_of(launched.begin(), launched.end(), had))
            launched.push_back(client);
    }
    // An application quits with its last window.
    std::vector<RunningApp> quit;
    for (const auto& client : windows_) {
        // Taken from the old list, since a window that is gone can no longer be asked who it
        // belonged to.
        const RunningApp& app = client.second;
        if (app.pid == ownPid_) continue;
        auto has = [&](const auto& e) { return sameApp(e.second, app); };
        auto same = [&](const RunningApp& q) { return sameApp(q, app); };
        if (std::none_of(now.begin(), now.end(), has) && std::none_of(quit.begin(), quit.end(), same)) quit.push_back(app);
    }
    // Replaced before an observer runs, so that one calling back into openApplication finds the
    // new windows. Quits are told first: an application restarted between two lists ends before it
    // starts again.
    windows_ = std::move(now);
    for (const RunningApp& app : quit)
        for (const auto& [id, observer] : std::map(quitObservers_)) observer(app);
    for (const auto& [w, app] : launched) {
        // The loop runs over a copy of the map, so an observer may remove itself or add another
        // while it is called.
        for (const auto& [id, observer] : std::map(launchObservers_)) observer(app);
        for (auto it = openings_.begin(); it != openings_.end();) {
            // Either match is enough: the window may belong to another process than the one
            // launched, as when a script starts the program, and then the id has to tell.
            if (it->pid != app.pid && !platform::sameApp(it->id, app.bundleID)) {
                ++it;
                continue;
            }
            if (it->activate) d.activateWindow(w);
            OpenCompletion done = std::move(it->completion);
            it = openings_.erase(it);
            if (done) done({app, std::nullopt});
        }
    }
}

std::optional<RunningApp> X11Workspace::frontmostApplication() const {
    auto& d = session_.impl();
    const auto window = d.cardinal(d.root, d.activeWindow);
    if (!window || *window == 0) return std::nullopt;
    return appOfWindow(*window);
}

// What rest_ knows comes first, then the applications that have windows, one for each process id.
// Windows that state no process are left out, since nothing else here could tell them from one
// already listed.
std::vector<RunningApp> X11Workspace::runningApplications() const {
    std::vector<RunningApp> apps = rest_.runningApplications();
    auto& d = session_.impl();
    for (std::uint32_t w : d.clientList()) {
        const std::int32_t pid = std::int32_t(d.cardinal(w, d.wmPid).value_or(0));
        if (pid == 0 || pid == ownPid_) continue;
        if (std::any_of(apps.begin(), apps.end(), [pid](const RunningApp& a) { return a.pid == pid; })) continue;
        apps.push_back(appOfWindow(w));
    }
    return apps;
}

bool X11Workspace::activate(std::int32_t pid, ActivateOption option) {
    auto& d = session_.impl();
    // An unknown process or the program itself goes straight to rest_, as does a process that has
    // no window in the list.
    if (pid != 0 && pid != ownPid_) {
        const auto list = d.clientList();
        // The stacking list's last is the front.
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (std::int32_t(d.cardinal(*it, d.wmPid).value_or(0)) == pid) {
                d.activateWindow(*it);
                return true;
            }
    }
    return rest_.activate(pid, option);
}

RunningApp X11Workspace::appOfWindow(std::uint32_t window) const {
    auto& d = session_.impl();
    const std::int32_t pid = std::int32_t(d.cardinal(window, d.wmPid).value_or(0));
    const std::string cls = d.textProperty(window, XCB_ATOM_WM_CLASS);
    // The instance is what stands before the first NUL and the class what follows it: "navigator",
    // NUL, "Firefox", NUL is 18 bytes, so the class starts at 10 and is cut at its own NUL. With
    // no NUL the whole text is the instance and the class stays empty.
    const std::string instance = cls.substr(0, cls.find('\0'));
    std::string klass = cls.size() > instance.size() + 1 ? cls.substr(instance.size() + 1) : std::string();
    if (auto end = klass.find('\0'); end != std::string::npos) klass.resize(end);
    return appOf(pid, instance, klass);
}

RunningApp X11Workspace::appOf(std::int32_t pid, const std::string& wmInstance, const std::string& wmClass) const {
    RunningApp app;
    app.pid = pid;
    // The program's own windows need no desktop entry and return here, before the entries are
    // read.
    if (pid != 0 && pid == ownPid_) {
        app.bundleID = ownBundleID;
        app.name = "Varnok";
        return app;
    }
    // Read on first need and kept until a caller resets them, because this goes through every
    // entry file of the folders. A folder that cannot be opened counts as empty.
    if (!entries_) {
        entries_.emplace();
        for (const auto& folder : appFolders_) {
            std::error_code ec;
            for (const auto& f : std::filesystem::directory_iterator(folder, ec)) {
                if (f.path().extension() != ".desktop") continue;
                std::ifstream in(f.path());
                Entry e;
                e.id = f.path().filename().string();   // the desktop file id, as GIO names it
                e.location = f.path();
                std::string line;
                bool main = false;
                while (std::getline(in, line)) {
                    // Later groups, such as those of an entry's extra actions, have Name and Exec
                    // lines of their own that would overwrite the main ones.
                    if (!line.empty() && line[0] == '[') main = line == "[Desktop Entry]";
                    if (!main) continue;
                    if (line.rfind("Name=", 0) == 0) e.name = line.substr(5);
                    if (line.rfind("StartupWMClass=", 0) == 0) e.wmClass = line.substr(15);
                    if (line.rfind("Categories=", 0) == 0)
                        e.terminal = (";" + line.substr(11) + ";").find(";TerminalEmulator;") != std::string::npos;
                    if (line.rfind("Exec=", 0) == 0) {
                        std::istringstream words(line.substr(5));
                        // Just the first word's file name is kept, to compare with the process's
                        // executable: "/usr/bin/foo %U" becomes "foo".
                        words >> e.exec;
                        e.exec = std::filesystem::path(e.exec).filename().string();
                    }
                }
                // The first folder with an id wins, as XDG looks them up.
                if (std::none_of(entries_->begin(), entries_->end(), [&](const Entry& o) { return o.id == e.id; }))
                    entries_->push_back(std::move(e));
            }
        }
    }
    std::string exe;
    if (pid > 0) {
        std::error_code ec;
        // Stays empty when the link can't be read, for instance because the process has ended; the
        // match by executable is then skipped.
        exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).filename().string();
    }
    // The window class an entry declares goes before its command, since several entries can share
    // one executable. Within a pass a later match replaces an earlier one.
    const Entry* found = nullptr;
    for (const auto& e : *entries_)
        if (!e.wmClass.empty() && (e.wmClass == wmClass || e.wmClass == wmInstance)) found = &e;
    if (!found && !exe.empty())
        for (const auto& e : *entries_)
            if (e.exec == exe) found = &e;
    if (found) {
        app.bundleID = found->id;
        app.name = found->name.empty() ? found->id : found->name;
        app.location = found->location;
    } else {
        // With no entry the window's own class serves as id and name, and location stays empty,
        // which frontIsTerminal takes to mean that there is no entry.
        app.bundleID = wmClass.empty() ? wmInstance : wmClass;
        app.name = app.bundleID;
    }
    return app;
}

void X11Workspace::frontChanged() {
    auto now = frontmostApplication();
    if (now == front_) return;
    // The record can differ though the application is the same; it is then stored without telling
    // the observers.
    const bool sameApp = now && front_ && now->bundleID == front_->bundleID && now->pid == front_->pid;
    front_ = now;
    auto& d = session_.impl();
    // Set before updateTapGrabs is called. The session also learns that nothing is in front,
    // whereas the observers don't; when the same application then returns, they are told again.
    d.front = now ? std::optional(now->bundleID) : std::nullopt;
    d.updateTapGrabs();
    if (!now || sameApp) return;
    for (const auto& [id, observer] : std::map(observers_)) observer(*now);
}

ObserverID X11Workspace::observeFrontApplication(std::function<void(const RunningApp&)> observer) {
    const ObserverID id = next_++;
    observers_[id] = std::move(observer);
    return id;
}

// Launch, quit and front observers draw their ids from one counter, so an id is in one of these
// maps at most. An id found in none of them is passed on to rest_.
void X11Workspace::removeObserver(ObserverID id) {
    if (auto it = restLaunch_.find(id); it != restLaunch_.end()) {
        // A zero means that rest_ gave no registration to take back.
        if (it->second) rest_.removeObserver(it->second);
        restLaunch_.erase(it);
        launchObservers_.erase(id);
        return;
    }
    if (auto it = restQuit_.find(id); it != restQuit_.end()) {
        if (it->second) rest_.removeObserver(it->second);
        restQuit_.erase(it);
        quitObservers_.erase(id);
        return;
    }
    if (observers_.erase(id) == 0) rest_.removeObserver(id);
}

} // namespace varnok::platform
