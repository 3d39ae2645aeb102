/*
 * Answers accessibility queries about a simulated desktop: which element lies at a point, what its
 * attributes are, and what pressing, raising, moving or resizing it does. Windows, controls and
 * menu nodes live in maps keyed by element, and order_ lists the windows front to back. lock_
 * guards these, and helpers such as answers() and byLevel() expect the caller to hold it. An
 * application can be given a slow answer time; answers() then refuses queries that exceed their
 * timeout and adds the wait to spent_. offMain() runs jobs one at a time per queue and delays each
 * completion by that wait.
 */
#include "platform/virtual/VirtualAXWindows.h"

#include "base/Text.h"

#include <algorithm>
#include <cmath>

namespace varnok::platform {

namespace {
// Bits 40 and 41 mark application and own-window elements, whose remaining bits hold the pid or
// window id. Windows, controls and menu nodes are numbered from next_, which must stay below these
// bits. Pid 1234 becomes 1099511627776 + 1234, and appPid() reads 1234 back from the low 32 bits.
constexpr std::uint64_t kApp = std::uint64_t{1} << 40;
constexpr std::uint64_t kOwn = std::uint64_t{1} << 41;
constexpr std::string_view kDesktopRole = "AXScrollArea";

bool isApp(AXElement e) { return (e.id & kApp) != 0; }
std::int32_t appPid(AXElement e) { return static_cast<std::int32_t>(e.id & 0xFFFFFFFF); }

std::string ownTitle(const OwnWindow& w) { return w.titled ? w.kind : std::string(); }

} // namespace

VirtualAXWindows::VirtualAXWindows(VirtualWorkspace& workspace, VirtualOwnWindows& own, Scheduler& scheduler)
    : workspace_(workspace), own_(own), scheduler_(scheduler) {
    // The pid is read only once, so the program's own application must be in the workspace before
    // this object is made.
    if (VirtualApp* me = workspace_.app(workspace_.ownBundleID)) ownPid_ = me->info.pid;
}

AXElement VirtualAXWindows::ownElement(OwnWindows::Id id) { return AXElement{kOwn | id}; }

std::optional<OwnWindows::Id> VirtualAXWindows::ownWindow(AXElement e) {
    if (!(e.id & kOwn)) return std::nullopt;
    return e.id & ~kOwn;
}

// The unsigned cast keeps a negative pid from sign-extending into the marker bits. Whether the
// process runs is not checked here.
AXElement VirtualAXWindows::application(std::int32_t pid) {
    return AXElement{kApp | static_cast<std::uint32_t>(pid)};
}

// Windows stay in windows_ until close(), so hit tests and listings use this to leave out those
// whose process has ended.
bool VirtualAXWindows::runningPid(std::int32_t pid) const {
    for (const auto& a : workspace_.runningApplications())
        if (a.pid == pid) return true;
    return false;
}

// Call with lock_ held. An application without a set answer time answers at once; otherwise its
// time is compared with the timeout of the element asked, or the default one. With 2 s against a
// timeout of 0.5 s the query fails and spent_ grows by 0.5. An answer exactly at the timeout still
// counts.
bool VirtualAXWindows::answers(const std::string& bundleID, AXElement asked) const {
    auto slow = answerSeconds_.find(bundleID);
    if (slow == answerSeconds_.end()) return true;
    auto t = timeouts_.find(asked);
    const double timeout = t != timeouts_.end() ? t->second : systemTimeout_;
    if (slow->second <= timeout) return true;
    spent_ += timeout;
    return false;
}

void VirtualAXWindows::setAnswerSeconds(const std::string& bundleID, double seconds) {
    std::lock_guard g(lock_);
    answerSeconds_[bundleID] = seconds;
}

// An empty element sets the default, used for elements without a timeout of their own.
void VirtualAXWindows::setMessagingTimeout(AXElement element, double seconds) {
    std::lock_guard g(lock_);
    if (!element) systemTimeout_ = seconds;
    else timeouts_[element] = seconds;
}

// A bundle the workspace does not know gives pid 0, and hit tests skip windows whose pid no
// running application has.
AXElement VirtualAXWindows::addWindow(const VirtualWindow& window) {
    std::int32_t pid = 0;
    if (VirtualApp* a = workspace_.app(window.bundleID)) pid = a->info.pid;
    return addWindow(window, pid);
}

// The new window goes to the front of order_. Its close button is a separate control whose frame
// is in desktop coordinates, not relative to the window: a window at (100, 50) gets a button at
// (108, 54).
AXElement VirtualAXWindows::addWindow(const VirtualWindow& window, std::int32_t pid) {
    std::lock_guard g(lock_);
    const AXElement e{next_++};
    Entry entry{window, pid, {}};
    if (window.closeButton) {
        entry.closeButton = AXElement{next_++};
        controls_[entry.closeButton] = Control{e, {window.frame.x + 8, window.frame.y + 4, 14, 14}, true, true};
    }
    windows_[e] = entry;
    order_.insert(order_.begin(), e);
    return e;
}

// An unknown window gives an empty element, so no control is stored without its window.
// namesWindow makes the control a button that also answers the window attribute.
AXElement VirtualAXWindows::addControl(AXElement window, const Rect& frame, bool namesWindow) {
    std::lock_guard g(lock_);
    if (!windows_.count(window)) return {};
    const AXElement e{next_++};
    controls_[e] = Control{window, frame, namesWindow, false};
    return e;
}

// Controls must go with their window, because other methods find a control's window with at(),
// which throws on a missing key. An unknown window changes nothing.
void VirtualAXWindows::close(AXElement window) {
    std::lock_guard g(lock_);
    windows_.erase(window);
    std::erase(order_, window);
    std::erase_if(controls_, [&](const auto& c) { return c.second.window == window; });
}

std::optional<VirtualWindow> VirtualAXWindows::window(AXElement window) const {
    std::lock_guard g(lock_);
    auto it = windows_.find(window);
    if (it == windows_.end()) return std::nullopt;
    return it->second.w;
}

// change runs with lock_ held and should only touch the window it is given. Unlike setAttribute(),
// this applies no size step or minimum and records no frame write.
void VirtualAXWindows::edit(AXElement window, const std::function<void(VirtualWindow&)>& change) {
    std::lock_guard g(lock_);
    auto it = windows_.find(window);
    if (it != windows_.end()) change(it->second.w);
}

std::vector<AXElement> VirtualAXWindows::windows() const {
    std::lock_guard g(lock_);
    return order_;
}

// Only windows strictly above level count, and one is enough, so stacking order does not matter.
bool VirtualAXWindows::coveredAbove(Point p, int level) const {
    std::lock_guard g(lock_);
    for (AXElement e : order_) {
        const Entry& entry = windows_.at(e);
        if (entry.w.level > level && !entry.w.minimized && entry.w.frame.contains(p) && runningPid(entry.pid)) return true;
    }
    return false;
}

// Call with lock_ held. The stable sort keeps front-to-back order within a level: A at level 0, B
// at 3 and C at 0 come out as B, A, C.
std::vector<AXElement> VirtualAXWindows::byLevel() const {
    std::vector<AXElement> out = order_;
    std::stable_sort(out.begin(), out.end(),
                     [this](AXElement a, AXElement b) { return windows_.at(a).w.level > windows_.at(b).w.level; });
    return out;
}

// Gives none when an own window lies on top at p, as well as when no application window is there.
std::optional<std::pair<AXElement, std::string>> VirtualAXWindows::windowAt(Point p) const {
    if (own_.topWindowAt(p)) return std::nullopt;
    std::lock_guard g(lock_);
    for (AXElement e : byLevel()) {
        const Entry& entry = windows_.at(e);
        if (entry.w.minimized || !entry.w.frame.contains(p) || !runningPid(entry.pid)) continue;
        return std::pair(e, entry.w.bundleID);
    }
    return std::nullopt;
}

std::optional<AXElement> VirtualAXWindows::elementAt(Point p) {
    if (auto id = own_.topWindowAt(p)) return ownElement(*id);
    std::lock_guard g(lock_);
    for (AXElement e : byLevel()) {
        const Entry& entry = windows_.at(e);
        if (entry.w.minimized || !entry.w.frame.contains(p) || !runningPid(entry.pid)) continue;
        auto t = answerSeconds_.find(entry.w.bundleID);
        // A slow application ends the search with no element; the window below it is not tried.
        // Only the default timeout is compared, not one set for a single element.
        if (t != answerSeconds_.end() && t->second > systemTimeout_) return std::nullopt;
        // The newest control on top.
        for (auto c = controls_.rbegin(); c != controls_.rend(); ++c)
            if (c->second.window == e && c->second.frame.contains(p)) return c->first;
        return e;
    }
    return desktop;
}

// Desktop, own windows and applications are told apart by the element's id, the rest by the map
// that holds it. None stands alike for an unknown element, a name it lacks and an application that
// did not answer in time.
std::optional<AXValue> VirtualAXWindows::attribute(AXElement e, std::string_view name) {
    if (e == desktop) {
        if (name == AXName::role) return std::string(kDesktopRole);
        return std::nullopt;
    }
    if (auto id = ownWindow(e)) {
        auto w = own_.info(*id);
        if (!w || !w->visible) return std::nullopt;
        if (name == AXName::role) return std::string(AXName::windowRole);
        if (name == AXName::title) return ownTitle(*w);
        if (name == AXName::position) return Point{w->frame.x, w->frame.y};
        if (name == AXName::size) return Size{w->frame.width, w->frame.height};
        if (name == AXName::fullScreen) return w->fullScreen;
        return std::nullopt;
    }
    if (isApp(e)) {
        const std::int32_t pid = appPid(e);
        std::optional<RunningApp> app;
        for (const auto& a : workspace_.runningApplications())
            if (a.pid == pid) app = a;
        if (!app) return std::nullopt;
        std::lock_guard g(lock_);
        if (!answers(app->bundleID, e)) return std::nullopt;
        if (name == AXName::role) return std::string(AXName::applicationRole);
        if (name == AXName::title) return app->name;
        // Front to back like order_, so the focused window below is the first one not minimized,
        // whatever its level.
        std::vector<AXElement> list;
        for (AXElement w : order_)
            if (windows_.at(w).pid == pid) list.push_back(w);
        if (name == AXName::windows) return list;
        // The bar is built on first request, so reading this attribute can add nodes to menus_.
        if (name == AXName::menuBar) return menuBar(app->bundleID);
        if (name == AXName::focusedWindow) {
            for (AXElement w : list)
                if (!windows_.at(w).w.minimized) return w;
        }
        return std::nullopt;
    }
    std::lock_guard g(lock_);
    if (auto m = menus_.find(e); m != menus_.end()) return menuAttribute(m->second, e, name);
    if (auto c = controls_.find(e); c != controls_.end()) {
        const Control& control = c->second;
        const Entry& entry = windows_.at(control.window);
        if (!answers(entry.w.bundleID, e)) return std::nullopt;
        if (name == AXName::role) return std::string(control.closeButton ? AXName::buttonRole
                                                     : control.namesWindow ? AXName::buttonRole
                                                                           : AXName::groupRole);
        if (name == AXName::window && control.namesWindow) return control.window;
        if (name == AXName::parent) return control.window;
        if (name == AXName::position) return Point{control.frame.x, control.frame.y};
        if (name == AXName::size) return Size{control.frame.width, control.frame.height};
        return std::nullopt;
    }
    auto it = windows_.find(e);
    if (it == windows_.end()) return std::nullopt;
    const Entry& entry = it->second;
    if (!answers(entry.w.bundleID, e)) return std::nullopt;
    const VirtualWindow& w = entry.w;
    if (name == AXName::role) return std::string(AXName::windowRole);
    if (name == AXName::subrole) return w.subrole;
    if (name == AXName::title) return w.title;
    // An unreadable frame hides both position and size, though setAttribute() can still change
    // them.
    if (name == AXName::position || name == AXName::size) {
        if (!w.frameReadable) return std::nullopt;
        if (name == AXName::position) return Point{w.frame.x, w.frame.y};
        return Size{w.frame.width, w.frame.height};
    }
    if (name == AXName::fullScreen) return w.fullScreen;
    if (name == AXName::minimized) return w.minimized;
    if (name == AXName::parent) return application(entry.pid);
    if (name == AXName::closeButton && entry.closeButton) return entry.closeButton;
    return std::nullopt;
}

std::optional<bool> VirtualAXWindows::isSettable(AXElement e, std::string_view name) {
    if (ownWindow(e)) return name == AXName::position || name == AXName::size;
    std::lock_guard g(lock_);
    auto it = windows_.find(e);
    if (it == windows_.end()) return controls_.count(e) ? std::optional(false) : std::nullopt;
    const Entry& entry = it->second;
    if (!answers(entry.w.bundleID, e)) return std::nullopt;
    // A full-screen window takes neither position nor size, but fullScreen stays settable so that
    // it can leave that state.
    if (name == AXName::position) return entry.w.positionSettable && !entry.w.fullScreen;
    if (name == AXName::size) return !entry.w.fullScreen;
    return name == AXName::minimized || name == AXName::fullScreen;
}

// Position and size writes are recorded in writes_ with the resulting frame and return early;
// minimized and fullScreen go on to note(), called once the lock is released. A value of the wrong
// type, or no answer in time, gives false and changes nothing.
bool VirtualAXWindows::setAttribute(AXElement e, std::string_view name, const AXValue& value) {
    std::string noted;
    {
        std::lock_guard g(lock_);
        auto it = windows_.find(e);
        if (it == windows_.end()) return false;
        Entry& entry = it->second;
        VirtualWindow& w = entry.w;
        if (!answers(w.bundleID, e)) return false;
        if (name == AXName::position) {
            const Point* p = std::get_if<Point>(&value);
            if (!p || !w.positionSettable || w.fullScreen) return false;
            w.frame.x = p->x;
            w.frame.y = p->y;
            writes_.push_back({e, std::string(name), w.frame});
            return true;
        }
        if (name == AXName::size) {
            const Size* s = std::get_if<Size>(&value);
            if (!s || w.fullScreen) return false;
            double width = s->width;
            double height = s->height;
            // Rounds down to whole steps first and applies the minimum after, so the result need
            // not be a multiple of the step: 505 with step 10 gives 500, and a minimum of 520 then
            // makes it 520.
            if (w.sizeStep > 0) {
                width = std::floor(width / w.sizeStep) * w.sizeStep;
                height = std::floor(height / w.sizeStep) * w.sizeStep;
            }
            w.frame.width = std::max(width, w.minSize.width);
            w.frame.height = std::max(height, w.minSize.height);
            writes_.push_back({e, std::string(name), w.frame});
            return true;
        }
        const bool* b = std::get_if<bool>(&value);
        if (!b) return false;
        if (name == AXName::minimized) w.minimized = *b;
        else if (name == AXName::fullScreen) w.fullScreen = *b;
        else return false;
        noted = std::string(name == AXName::minimized ? "minimize:" : "fullScreen:") + w.title + (*b ? "" : ":off");
    }
    note(noted);
    return true;
}

bool VirtualAXWindows::perform(AXElement e, std::string_view action) {
    std::string noted;
    AXElement closing;
    {
        std::lock_guard g(lock_);
        if (auto c = controls_.find(e); c != controls_.end()) {
            if (action != AXName::press || !answers(windows_.at(c->second.window).w.bundleID, e)) return false;
            if (c->second.closeButton) closing = c->second.window;
            // Composed now, because close() below erases the window and its title.
            noted = (closing ? "close:" : "press:") + windows_.at(c->second.window).w.title;
        } else {
            auto it = windows_.find(e);
            if (it == windows_.end() || action != AXName::raise || !answers(it->second.w.bundleID, e)) return false;
            // Raising only reorders order_; a window of a higher level still comes first in
            // byLevel().
            std::erase(order_, e);
            order_.insert(order_.begin(), e);
            noted = "raise:" + it->second.w.title;
        }
    }
    // Outside the guarded scope, since close() takes lock_ itself.
    if (closing) close(closing);
    note(noted);
    return true;
}

// Gives 0 for an unknown element and for a menu whose application is not running. Application
// elements, windows and controls give their pid without a check that the process still runs.
std::int32_t VirtualAXWindows::pid(AXElement e) {
    if (ownWindow(e)) return ownPid_;
    if (isApp(e)) return appPid(e);
    std::lock_guard g(lock_);
    if (auto m = menus_.find(e); m != menus_.end()) {
        const VirtualApp* app = workspace_.app(m->second.bundleID);
        return app && app->running ? app->info.pid : 0;
    }
    if (auto c = controls_.find(e); c != controls_.end()) return windows_.at(c->second.window).pid;
    auto it = windows_.find(e);
    return it == windows_.end() ? 0 : it->second.pid;
}

std::vector<std::int32_t> VirtualAXWindows::runningProcesses() {
    std::vector<std::int32_t> out;
    for (const auto& a : workspace_.runningApplications()) out.push_back(a.pid);
    return out;
}

const VirtualMenuItem& VirtualAXWindows::sharedMenu() {
    static const VirtualMenuItem apple{"Apple", true, {{"この Mac について", true, {}}, {"", true, {}}, {"システム設定…", true, {}},
                                                       {"", true, {}}, {"スリープ", true, {}}}};
    return apple;
}

// Drops the old bar and its nodes. The next request builds new ones with new ids, so menu elements
// handed out earlier no longer resolve.
void VirtualAXWindows::setMenus(const std::string& bundleID, const std::vector<VirtualMenuItem>& menus) {
    std::lock_guard g(lock_);
    std::erase_if(menus_, [&](const auto& m) { return m.second.bundleID == bundleID; });
    menuBars_.erase(bundleID);
    menuSpecs_[bundleID] = menus;
}

// Call with lock_ held. The bar is kept, so repeated requests return the same element. An
// application with no menus set still gets a bar holding the shared menu.
AXElement VirtualAXWindows::menuBar(const std::string& bundleID) {
    if (auto it = menuBars_.find(bundleID); it != menuBars_.end()) return it->second;
    const AXElement bar{next_++};
    menus_[bar] = MenuNode{bundleID, std::string(AXName::menuBarRole), {}, true, {}, {}};
    menuBars_[bundleID] = bar;
    addMenuNodes(bar, bundleID, sharedMenu(), {}, true);
    for (const VirtualMenuItem& menu : menuSpecs_[bundleID]) addMenuNodes(bar, bundleID, menu, {}, true);
    return bar;
}

// Adds the item and, if it has children, a menu node between it and them. path is passed by value
// so that siblings do not see each other's titles, and the menu node repeats its item's path. File
// with one child Open makes three nodes, the last with the path File, Open.
void VirtualAXWindows::addMenuNodes(AXElement parent, const std::string& bundleID, const VirtualMenuItem& item,
                                    std::vector<std::string> path, bool inBar) {
    path.push_back(item.title);
    const AXElement e{next_++};
    menus_[e] = MenuNode{bundleID, std::string(inBar ? AXName::menuBarItemRole : AXName::menuItemRole), item.title,
                         item.enabled, {}, path};
    menus_[parent].children.push_back(e);
    if (item.items.empty()) return;
    const AXElement menu{next_++};
    menus_[menu] = MenuNode{bundleID, std::string(AXName::menuRole), {}, true, {}, path};
    menus_[e].children.push_back(menu);
    for (const VirtualMenuItem& child : item.items) addMenuNodes(menu, bundleID, child, path, false);
}

// Call with lock_ held. The timeout that counts is the one set for the application element, not
// the menu element. Bars and menus answer only role and children.
std::optional<AXValue> VirtualAXWindows::menuAttribute(const MenuNode& node, AXElement, std::string_view name) const {
    const VirtualApp* app = workspace_.app(node.bundleID);
    if (!app || !app->running) return std::nullopt;
    if (!answers(node.bundleID, AXElement{kApp | static_cast<std::uint32_t>(app->info.pid)})) return std::nullopt;
    if (name == AXName::role) return node.role;
    if (name == AXName::children) return node.children;
    if (node.role == AXName::menuBarItemRole || node.role == AXName::menuItemRole) {
        if (name == AXName::title) return node.title;
        if (name == AXName::enabled) return node.enabled;
    }
    return std::nullopt;
}

// For a menu element the checks run in order: application running, answer in time, then action and
// role. Other elements go to perform(), whose result becomes success or failure.
std::int32_t VirtualAXWindows::performCode(AXElement e, std::string_view action) {
    std::string noted;
    {
        std::lock_guard g(lock_);
        auto m = menus_.find(e);
        if (m != menus_.end()) {
            const MenuNode& node = m->second;
            const VirtualApp* app = workspace_.app(node.bundleID);
            if (!app || !app->running) return AXResult::invalidElement;
            if (!answers(node.bundleID, application(app->info.pid))) return AXResult::cannotComplete;
            if (action != AXName::press || (node.role != AXName::menuItemRole && node.role != AXName::menuBarItemRole))
                return AXResult::actionUnsupported;
            menuPresses_.push_back({node.bundleID, node.path});
            noted = "menu:" + node.bundleID + ":" + joined(node.path, " > ");
        }
    }
    // Empty only when e was not a menu element. perform() takes lock_ itself, so it is called
    // after the scope above.
    if (noted.empty()) return perform(e, action) ? AXResult::success : AXResult::failure;
    note(noted);
    return AXResult::success;
}

std::vector<VirtualAXWindows::MenuPress> VirtualAXWindows::menuPresses() const {
    std::lock_guard g(lock_);
    return menuPresses_;
}

// Jobs of one queue run in the order added, and queues do not wait for each other. lanes_ is used
// without lock_, so call this on the scheduler's thread.
void VirtualAXWindows::offMain(const std::string& queue, std::function<void()> job, std::function<void()> done) {
    lanes_->byName[queue].jobs.emplace_back(std::move(job), std::move(done));
    pump(queue);
}

// The lane stays busy from here until the delayed completion, which keeps the queue's jobs from
// overlapping.
void VirtualAXWindows::pump(const std::string& queue) {
    Lane& lane = lanes_->byName[queue];
    if (lane.busy || lane.jobs.empty()) return;
    lane.busy = true;
    auto [job, done] = std::move(lane.jobs.front());
    lane.jobs.pop_front();
    // The posted calls can outlive this object, so each checks through this weak pointer on entry
    // before touching members.
    std::weak_ptr<Lanes> alive = lanes_;
    scheduler_.post([this, alive, queue, job = std::move(job), done = std::move(done)]() mutable {
        if (alive.expired()) return;
        {
            // spent_ is shared by all queues, so it is zeroed right before the job and read right
            // after. Two queries that each time out at 0.5 s delay done by 1 s.
            std::lock_guard g(lock_);
            spent_ = 0;
        }
        if (job) job();
        double spent = 0;
        {
            std::lock_guard g(lock_);
            spent = spent_;
        }
        scheduler_.after(spent, [this, alive, queue, done = std::move(done)] {
            auto lanes = alive.lock();
            if (!lanes) return;
            // Cleared before done runs, so that a job which done adds to this queue can start.
            lanes->byName[queue].busy = false;
            if (done) done();
            if (!alive.expired()) pump(queue);
        });
    });
}

std::vector<ListedWindow> VirtualAXWindows::onScreenWindows() {
    std::vector<ListedWindow> out;
    // The program's own windows stand above the applications', the highest level first.
    std::vector<OwnWindow> own;
    for (auto id : own_.visibleWindows())
        if (auto w = own_.info(id)) own.push_back(*w);
    // Stable, so own windows of equal level keep the order in which visibleWindows() gave them.
    std::stable_sort(own.begin(), own.end(), [](const OwnWindow& a, const OwnWindow& b) { return a.level > b.level; });
    for (const OwnWindow& w : own) out.push_back({w.level, ownPid_, w.frame});
    std::lock_guard g(lock_);
    for (AXElement e : order_) {
        const Entry& entry = windows_.at(e);
        if (entry.w.minimized || !runningPid(entry.pid)) continue;
        out.push_back({0, entry.pid, entry.w.frame});
    }
    return out;
}

// Holds the accepted position and size writes since the last clear, oldest first; refused ones are
// not recorded.
std::vector<VirtualAXWindows::FrameWrite> VirtualAXWindows::frameWrites() const {
    std::lock_guard g(lock_);
    return writes_;
}

void VirtualAXWindows::clearFrameWrites() {
    std::lock_guard g(lock_);
    writes_.clear();
}

} // namespace varnok::platform
