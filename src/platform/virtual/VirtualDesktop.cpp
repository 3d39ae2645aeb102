/*
 * Simulates a desktop's input: key strokes and mouse moves made by the user's hands and events
 * posted by programs meet in enter(), which takes them past the event taps, the hot keys and the
 * program's own windows to an application. deliverTo() then records the event with that
 * application and lets monitors, its editor and its handler react. Callbacks may post, add or
 * remove taps and monitors while an event is under way, so passes work on lists taken at their
 * start and removed functions are kept until it is over. The constructor joins the desktop's
 * parts, whose notes go into the same journal as the input.
 */
#include "platform/virtual/VirtualDesktop.h"

#include "platform/KeyCodes.h"

#include "platform/Platform.h"
#include "platform/virtual/KeyCharacters.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <filesystem>
#include <string>

namespace varnok::platform {

namespace {

// A modifier's key code with the two flags it sets: the one for its own side and the one both
// sides share.
struct ModifierKey {
    std::int64_t code;
    std::uint64_t side;
    std::uint64_t generic;
};
// A side of 0 means the key has no left or right flag. With 56 and 60 both held the flags are
// leftShift, rightShift and shift; letting 56 go leaves rightShift and shift, since deviceFlags()
// rebuilds them from the keys still held.
constexpr ModifierKey kModifiers[] = {
    {59, EventFlags::leftControl, EventFlags::control}, {62, EventFlags::rightControl, EventFlags::control},
    {56, EventFlags::leftShift, EventFlags::shift},     {60, EventFlags::rightShift, EventFlags::shift},
    {55, EventFlags::leftCommand, EventFlags::command}, {54, EventFlags::rightCommand, EventFlags::command},
    {58, EventFlags::leftOption, EventFlags::option},   {61, EventFlags::rightOption, EventFlags::option},
    {63, 0, EventFlags::function},                      {179, 0, EventFlags::function},
};
constexpr std::int64_t kCapsLock = KeyCode::capsLock;
// Caps Lock is left out, so a posted flagsChanged cannot switch it on in hidPostedMods_; its state
// comes from capsLockOn_ alone.
constexpr std::uint64_t kModifierBits = EventFlags::shift | EventFlags::control | EventFlags::option |
                                        EventFlags::command | EventFlags::function | EventFlags::deviceSides;

bool isButtonDown(EventType t) {
    return t == EventType::leftMouseDown || t == EventType::rightMouseDown || t == EventType::otherMouseDown;
}
bool isButtonUp(EventType t) {
    return t == EventType::leftMouseUp || t == EventType::rightMouseUp || t == EventType::otherMouseUp;
}
bool isDrag(EventType t) {
    return t == EventType::leftMouseDragged || t == EventType::rightMouseDragged || t == EventType::otherMouseDragged;
}
bool isMouseEvent(EventType t) { return isButtonDown(t) || isButtonUp(t) || isDrag(t) || t == EventType::mouseMoved; }

// Returns null for a key that is no modifier, which press(), release() and autoRepeat() use to
// choose the kind of event.
const ModifierKey* modifierKey(std::int64_t code) {
    for (const auto& m : kModifiers)
        if (m.code == code) return &m;
    return nullptr;
}

} // namespace

// Owned jointly by the registry, the tap handed out and the passes under way, so a callback that
// destroys its own tap does not free the function it is running in.
struct VirtualDesktop::TapState {
    std::uint64_t mask = 0;
    bool listenOnly = false;
    bool enabled = true;
    TapCallback callback;
};

// Shared with the taps handed out, so that a tap may outlive the desktop harmlessly.
struct VirtualDesktop::Registry {
    std::vector<std::shared_ptr<TapState>> taps;   // in the order events pass them

    // What one pass of an event over the taps or the monitors holds on to, one list for each depth
    // of posting from inside a callback, each keeping its room: a key event allocates nothing here.
    std::deque<std::vector<std::shared_ptr<TapState>>> passing;
    // A deque because growing it at the end leaves references to its elements valid: an outer pass
    // keeps reading its list while a nested one adds the next.
    std::deque<std::vector<std::uint64_t>> monitorIds;
    // Passes under way over local and global monitors together. It is both the index of the next
    // free list in monitorIds and the sign that removed monitors must be kept for now.
    int monitorPasses = 0;
    // Monitors removed while a pass runs: their functions stay whole until it ends.
    std::vector<std::map<std::uint64_t, std::pair<std::uint64_t, LocalMonitor>>::node_type> retiredLocal;
    std::vector<std::map<std::uint64_t, std::pair<std::uint64_t, GlobalMonitor>>::node_type> retiredGlobal;
    // Journal entries a history limit dropped, with their room, for the next ones.
    std::vector<Happening> spareEntries;
    // The node of the last key released, for the next key pressed.
    std::map<std::int64_t, std::int64_t>::node_type spareKey;
};

namespace {
// The handle a program holds: the tap stays in the registry as long as this object lives. The weak
// pointer finds nothing once the desktop is gone, and then there is no list left to leave.
class VirtualTap final : public EventTap {
public:
    VirtualTap(std::weak_ptr<VirtualDesktop::Registry> registry, std::shared_ptr<VirtualDesktop::TapState> state)
        : registry_(std::move(registry)), state_(std::move(state)) {}
    ~VirtualTap() override {
        if (auto r = registry_.lock()) std::erase(r->taps, state_);
    }
    // Writes the state that enter() reads right before calling the tap, so a tap switched off by
    // an earlier callback already misses the event under way.
    void setEnabled(bool on) override { state_->enabled = on; }
    bool enabled() const override { return state_->enabled; }

private:
    std::weak_ptr<VirtualDesktop::Registry> registry_;
    std::shared_ptr<VirtualDesktop::TapState> state_;
};

// Calls visit with each monitor of the map that wants the event, as the map stood when the pass
// began: one may remove itself or another, or add one, while it runs. False when visit said stop.
template <class Map, class Visit>
bool eachMonitor(VirtualDesktop::Registry& registry, Map& monitors, std::uint64_t bit, Visit&& visit) {
    // An outermost pass finds monitorPasses at 0 and uses list 0; a pass started from inside one
    // of its monitors finds 1 and uses list 1, so the outer list stays untouched.
    if (registry.monitorIds.size() <= static_cast<std::size_t>(registry.monitorPasses)) registry.monitorIds.emplace_back();
    auto& ids = registry.monitorIds[static_cast<std::size_t>(registry.monitorPasses)];
    ids.clear();
    for (const auto& [id, m] : monitors)
        if (m.first & bit) ids.push_back(id);
    ++registry.monitorPasses;
    // Runs on an early return and on an exception too. Only the outermost pass empties the retired
    // lists, because an outer pass may still be inside a function that a nested one removed.
    struct Done {
        VirtualDesktop::Registry& r;
        ~Done() {
            if (--r.monitorPasses > 0) return;
            r.retiredLocal.clear();
            r.retiredGlobal.clear();
        }
    } done{registry};
    for (const std::uint64_t id : ids) {
        // Looked up afresh by id, since a monitor called earlier may have removed this one. One
        // added meanwhile is not among the ids and waits for the next event.
        auto it = monitors.find(id);
        if (it == monitors.end()) continue;
        if (!visit(it->second.second)) return false;
    }
    return true;
}

// The journal's next entry, made from one it dropped earlier when there is one; the caller sets
// every field.
Happening& nextEntry(std::vector<Happening>& journal, VirtualDesktop::Registry& registry) {
    auto& spare = registry.spareEntries;
    if (spare.empty()) return journal.emplace_back();
    journal.push_back(std::move(spare.back()));
    spare.pop_back();
    return journal.back();
}

// The older half goes once the journal passes the limit, its entries kept for their room.
void trimJournal(std::vector<Happening>& journal, VirtualDesktop::Registry& registry, std::size_t limit) {
    // A limit of 0 means no limit. With a limit of 100 the 101st entry sets off the trimming: half
    // is 50, so the oldest 50 go and 51 stay, and the next trimming comes 50 entries later.
    if (!limit || journal.size() <= limit) return;
    const std::size_t half = journal.size() / 2;
    auto& spare = registry.spareEntries;
    spare.reserve(limit);
    // The spare entries are themselves capped at the limit; older journal entries beyond that are
    // simply erased below.
    for (std::size_t i = 0; i < half && spare.size() < limit; ++i) spare.push_back(std::move(journal[i]));
    journal.erase(journal.begin(), journal.begin() + static_cast<std::ptrdiff_t>(half));
}
} // namespace

// Joins the parts through callbacks that hold this pointer, so the desktop must stay at one
// address for as long as its parts can call them.
VirtualDesktop::VirtualDesktop(Scheduler& s, std::string ownBundleID)
    : scheduler(s), hotKeys(s), tools(s), workspace(s, std::move(ownBundleID)), axWindows(workspace, ownWindows, s),
      browser(s, workspace, axWindows),
      capture(screens, axWindows, ownWindows, permissions, workspace.own().info.pid),
      testWindows(workspace, axWindows, screens), registry_(std::make_shared<Registry>()) {
    // The program's own windows cannot tell what other applications' windows lie over a point, so
    // they ask the accessibility windows.
    ownWindows.coveredAbove = [this](Point p, int level) { return axWindows.coveredAbove(p, level); };
    workspace.onNote = [this](const std::string& t) { note(t); };
    axWindows.onNote = [this](const std::string& t) { note(t); };
    sound.onNote = [this](const std::string& t) { note(t); };
    // Running this tool is answered by the simulated screen capture, which gets the arguments; the
    // handler's second parameter is not used.
    tools.setHandler("/usr/sbin/screencapture", [this](const std::vector<std::string>& args, const std::string&) {
        return capture.regionTool(args);
    });
    tools.onRun = [this](const VirtualSystemTools::Invocation& run) {
        // A tool T run with the arguments a and b is noted as "tool:T,a,b"; commas inside an
        // argument are not marked.
        std::string t = "tool:" + run.tool;
        for (const auto& a : run.args) t += "," + a;
        note(t);
    };
    scriptOpenings();
    // The Finder's menu bar, as the self-test's menu check and the menu-path editor read it.
    axWindows.setMenus(kFinderBundleID, {
        {"ファイル", true, {{"新規 Finder ウインドウ", true, {}}, {"新規フォルダ", true, {}}, {"", true, {}}, {"情報を見る", true, {}}}},
        {"編集", true, {{"取り消す", true, {}}, {"コピー", true, {}}, {"ペースト", true, {}}, {"すべてを選択", true, {}}}},
        {"表示", true, {{"アイコン", true, {}}, {"リスト", true, {}}, {"カラム", true, {}}}},
        {"移動", true, {{"戻る", true, {}}, {"進む", true, {}}, {"ホーム", true, {}}}},
        {"ウインドウ", true, {{"しまう", true, {}}, {"拡大／縮小", true, {}}}},
        {"ヘルプ", true, {{"macOS ヘルプ", true, {}}}},
    });
}

// Decides which windows appear after the workspace has opened an application or an address. The
// waiting windows are added at once, the browser's and the Finder's after openedWindowSeconds.
void VirtualDesktop::scriptOpenings() {
    workspace.onOpened = [this](const VirtualApp& app, const std::vector<std::string>& urls) {
        if (auto it = atLaunch_.find(app.info.bundleID); it != atLaunch_.end()) {
            // The list is taken out and its entry erased before windows are added, so they appear
            // at one opening only and nothing done by addWindow() can disturb the iterator.
            auto list = std::move(it->second);
            atLaunch_.erase(it);
            for (const VirtualWindow& w : list) axWindows.addWindow(w);
        }
        if (app.info.bundleID != VirtualBrowser::bundleID) return;
        // The latest opening is the one being reported; without one the default options serve.
        const OpenOptions options = app.openings.empty() ? OpenOptions{} : app.openings.back();
        // The addresses and options are captured by copy, as the originals may be gone when the
        // delay ends. The browser is looked up again for the same reason: it may have quit in
        // between.
        scheduler.after(openedWindowSeconds, [this, urls, options] {
            const VirtualApp* chrome = workspace.app(std::string(VirtualBrowser::bundleID));
            if (chrome && chrome->running) browser.opened(urls, options);
        });
    };
    // An address that names no existing folder opens nothing here.
    workspace.onOpenedURL = [this](const std::string& url) {
        if (auto folder = folderOf(url)) openedInFinder(*folder);
    };
}

std::optional<std::filesystem::path> VirtualDesktop::folderOf(const std::string& url) {
    static constexpr std::string_view file = "file://";
    std::string path;
    if (url.starts_with(file)) {
        for (std::size_t i = file.size(); i < url.size(); ++i) {
            // Two hex digits must follow the percent sign within the string; otherwise, as with
            // "%zz" or a "%2" at the end, the sign is kept as an ordinary character.
            if (url[i] == '%' && i + 2 < url.size() && std::isxdigit(static_cast<unsigned char>(url[i + 1])) &&
                std::isxdigit(static_cast<unsigned char>(url[i + 2]))) {
                path += char(std::stoi(url.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                path += url[i];
            }
        }
    } else if (url.starts_with("/")) {
        path = url;
    }
    // With an error code the check gives false for a path that cannot be examined instead of
    // throwing. It asks the real file system, so a test needs a folder that exists.
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_directory(path, ec)) return std::nullopt;
    return std::filesystem::path(path);
}

VirtualDesktop::~VirtualDesktop() = default;

// Hands out pointers to the desktop's own members, so the desktop must outlive every use of the
// platform.
void VirtualDesktop::fill(Platform& p) {
    // A scheduler already set is kept, while the other services below are replaced whatever was
    // there.
    if (!p.scheduler) p.scheduler = &scheduler;
    p.eventTaps = this;
    p.eventPost = this;
    p.hotKeys = &hotKeys;
    p.workspace = &workspace;
    p.pasteboard = &pasteboard;
    p.clipboard = &pasteboard;
    p.images = &images;
    p.scripts = &scripts;
    p.permissions = &permissions;
    p.systemTools = &tools;
    p.screens = &screens;
    p.sound = &sound;
    p.ownWindows = &ownWindows;
    p.axWindows = &axWindows;
    p.reduceMotion = &reduceMotion;
    p.browser = &browser;
    p.screenCapture = &capture;
    p.testWindows = &testWindows;
}

// Makes sure the Finder is installed, running and in front, then shows the folder as a window
// titled by the folder's name after a short delay.
void VirtualDesktop::openedInFinder(std::filesystem::path folder) {
    if (!workspace.app(kFinderBundleID)) workspace.install(kFinderBundleID, "Finder", "/System/Library/CoreServices/Finder.app");
    if (!workspace.app(kFinderBundleID)->running) workspace.launchNow(kFinderBundleID, true);
    else workspace.bringToFront(kFinderBundleID);
    while (folder.has_parent_path() && folder.filename().empty()) folder = folder.parent_path();
    std::string name = folder.filename().string();
    if (name.empty()) name = "/";
    // Captures the name by copy and looks the Finder up again when the delay ends, as it may have
    // quit meanwhile; then no window is added.
    scheduler.after(openedWindowSeconds, [this, name] {
        const VirtualApp* finder = workspace.app(kFinderBundleID);
        if (!finder || !finder->running) return;
        VirtualWindow w;
        w.bundleID = kFinderBundleID;
        w.title = name;
        w.frame = {200, 120, 920, 560};
        axWindows.addWindow(w);
    });
}

void VirtualDesktop::note(std::string text) {
    if (keepsJournal) {
        // The entry may be a used one with its old contents, so the fields a note has no use for
        // are cleared as well.
        Happening& h = nextEntry(journal, *registry_);
        h.kind = Happening::Kind::note;
        h.time = scheduler.now();
        h.app.clear();
        h.record = InputRecord{};
        h.text = std::move(text);
        trimJournal(journal, *registry_, historyLimit);
    }
}

// --- taps and monitors ---------------------------------------------------------------------------

std::unique_ptr<EventTap> VirtualDesktop::createSessionTap(std::uint64_t mask, bool headInsert, bool listenOnly,
                                                           TapCallback callback) {
    // Refusal is a null tap and a note in the journal, so callers must check the result. A missing
    // callback counts as a refusal too.
    if (refuseTaps || !permissions.granted(Permission::accessibility) || !callback) {
        note("tap:refused");
        return nullptr;
    }
    auto state = std::make_shared<TapState>();
    state->mask = mask;
    state->listenOnly = listenOnly;
    state->callback = std::move(callback);
    auto& taps = registry_->taps;
    // At the head the new tap sees events before those already there, and if it may filter, it can
    // change or stop them for the rest; at the tail it sees only what the others let through.
    if (headInsert) taps.insert(taps.begin(), state);
    else taps.push_back(state);
    return std::make_unique<VirtualTap>(registry_, state);
}

std::size_t VirtualDesktop::tapCount() const { return registry_->taps.size(); }

// A position past the end counts as not enabled.
bool VirtualDesktop::tapEnabled(std::size_t position) const {
    return position < registry_->taps.size() && registry_->taps[position]->enabled;
}

// Plays the system switching a tap off: the tap's own callback hears of it through a special
// event, which goes to this tap alone and not through enter().
void VirtualDesktop::disableTap(std::size_t position, bool byTimeout) {
    if (position >= registry_->taps.size()) return;
    auto tap = registry_->taps[position];
    // Off before the callback runs, so a callback that answers by enabling its tap again has the
    // last word.
    tap->enabled = false;
    note(byTimeout ? "tap:disabledByTimeout" : "tap:disabledByUserInput");
    Event e;
    e.type = byTimeout ? EventType::tapDisabledByTimeout : EventType::tapDisabledByUserInput;
    auto cb = tap->callback;   // the callback may drop the tap
    cb(e);
}

// Local and global monitors draw their ids from one counter, so the two kinds do not share an id.
std::uint64_t VirtualDesktop::addLocalMonitor(std::uint64_t mask, LocalMonitor monitor) {
    const std::uint64_t id = nextMonitor_++;
    monitors_[id] = {mask, std::move(monitor)};
    return id;
}

void VirtualDesktop::removeLocalMonitor(std::uint64_t id) {
    auto node = monitors_.extract(id);
    // A monitor may remove itself from inside its call: it lives until the pass ends.
    if (node && registry_->monitorPasses > 0) registry_->retiredLocal.push_back(std::move(node));
}

// A refusal gives 0 and stores nothing.
std::uint64_t VirtualDesktop::addGlobalMonitor(std::uint64_t mask, GlobalMonitor monitor) {
    if (refuseGlobalMonitors) return 0;
    const std::uint64_t id = nextMonitor_++;
    globals_[id] = {mask, std::move(monitor)};
    return id;
}

// An unknown id gives an empty node and changes nothing. During a pass the extracted node is
// parked whole, so the function stays at its address while it may still be running.
void VirtualDesktop::removeGlobalMonitor(std::uint64_t id) {
    auto node = globals_.extract(id);
    if (node && registry_->monitorPasses > 0) registry_->retiredGlobal.push_back(std::move(node));
}

// Mouse events that the program's own windows took reach its local monitors, unchanged; what
// reaches another application reaches the global ones.
void VirtualDesktop::tellMonitors(const Event& event, bool own) {
    // A type numbered 64 or more has no place in a 64-bit mask; its bit is 0, which no monitor's
    // mask matches.
    const std::uint64_t bit = static_cast<std::uint32_t>(event.type) < 64 ? eventMaskBit(event.type) : 0;
    // The window has already taken the event, so each monitor gets a copy of its own and its
    // answer is ignored: it can neither change nor stop anything.
    if (own) {
        eachMonitor(*registry_, monitors_, bit, [&event](LocalMonitor& monitor) {
            Event copy = event;
            monitor(copy);
            return true;
        });
        return;
    }
    eachMonitor(*registry_, globals_, bit, [&event](GlobalMonitor& monitor) {
        monitor(event);
        return true;
    });
}

// Here the local monitors have a say, unlike in tellMonitors(): they may change the event, and the
// first to return false ends the pass and makes the result false.
bool VirtualDesktop::ownWindowEvent(Event& event) {
    const std::uint64_t bit = static_cast<std::uint32_t>(event.type) < 64 ? eventMaskBit(event.type) : 0;
    return eachMonitor(*registry_, monitors_, bit, [&event](LocalMonitor& monitor) { return monitor(event); });
}

// --- posting -------------------------------------------------------------------------------------

std::uint64_t VirtualDesktop::flagsState(SourceState state) const {
    // A private source has no modifiers of its own; for the other states the result joins the keys
    // physically held with the modifiers last posted.
    if (state == SourceState::privateState) return 0;
    return deviceFlags() | hidPostedMods_;
}

// The way in for events made by programs. Each is kept in the record of posts; a systemDefined
// event then ends as a media key entry in the journal, without passing taps or windows, while the
// others go on to enter().
void VirtualDesktop::post(const Event& event, PostLocation location) {
    posted.emplace_back(event, location);
    trim(posted);
    if (event.type == EventType::systemDefined) {
        if (keepsJournal) {
            Happening& h = nextEntry(journal, *registry_);
            h.kind = Happening::Kind::mediaKey;
            h.time = scheduler.now();
            h.app.clear();
            h.text.clear();
            h.record = InputRecord{};
            h.record.event = event;
            h.record.time = h.time;
            trimJournal(journal, *registry_, historyLimit);
        }
        return;
    }
    // The posted flags replace the earlier ones whole: one event with shift sets it, and the next
    // with no modifier bits clears it. Other events and other locations leave them alone.
    if (location == PostLocation::hid && event.type == EventType::flagsChanged)
        hidPostedMods_ = event.flags & kModifierBits;
    // The window server keeps the button state of posted clicks too: moving the mouse while a posted
    // button is down drags.
    const auto button = static_cast<MouseButton>(event.mouseButton);
    if (event.type == EventType::leftMouseDown || event.type == EventType::rightMouseDown ||
        event.type == EventType::otherMouseDown)
        buttons_.insert(button);
    if (event.type == EventType::leftMouseUp || event.type == EventType::rightMouseUp ||
        event.type == EventType::otherMouseUp)
        buttons_.erase(button);
    // Goes last so that a callback asking for the flags or moving the mouse already finds the
    // posted modifiers and buttons in place.
    enter(event);
}

// Carries one event through the taps, the hot keys, the program's own windows and finally to an
// application; each stage may end its journey. It is taken by value because filtering taps may
// change it.
void VirtualDesktop::enter(Event event) {
    // A tap that keeps posting from its own callback would never let the system rest.
    if (depth_ >= 64) {
        // With 64 calls under way inside one another the next event is dropped and only noted.
        note("dropped:postingTooDeep");
        return;
    }
    ++depth_;
    // Lowers the depth on each way out, including a tap stopping the event and an exception.
    struct Leave {
        int& d;
        ~Leave() { --d; }
    } leave{depth_};

    // The pointer moves before the taps are asked, so a tap that swallows the move does not hold
    // the pointer back.
    if (event.type == EventType::mouseMoved || event.type == EventType::leftMouseDragged ||
        event.type == EventType::rightMouseDragged || event.type == EventType::otherMouseDragged)
        pointer_ = event.location;

    const std::uint64_t bit = static_cast<std::uint32_t>(event.type) < 64 ? eventMaskBit(event.type) : 0;
    // The taps as the event comes: a callback may add or remove one. Taps of a program whose
    // permission was withdrawn see nothing more, and none sees keys while secure input is on.
    Registry& registry = *registry_;
    // The depth is already raised, so the outermost event uses list 0 and an event posted from its
    // callbacks list 1.
    const auto depth = static_cast<std::size_t>(depth_ - 1);
    if (registry.passing.size() <= depth) registry.passing.resize(depth + 1);
    auto& taps = registry.passing[depth];
    // Clearing lets go of the taps, so one dropped during the pass is freed at its end, while the
    // list keeps its room for the next event.
    struct Release {
        std::vector<std::shared_ptr<TapState>>& list;
        ~Release() { list.clear(); }
    } release{taps};
    taps.clear();
    const bool keyboard = event.type == EventType::keyDown || event.type == EventType::keyUp ||
                          event.type == EventType::flagsChanged;
    if (permissions.granted(Permission::accessibility) && !(secureInput && keyboard))
        taps.assign(registry.taps.begin(), registry.taps.end());
    for (const auto& tap : taps) {
        if (!tap->enabled || !(tap->mask & bit)) continue;
        // The list was taken at the start, so it may still hold a tap that an earlier callback
        // removed; such a tap is passed over.
        if (std::find(registry_->taps.begin(), registry_->taps.end(), tap) == registry_->taps.end()) continue;
        if (tap->listenOnly) {
            // A listening tap works on a copy and its answer is ignored, so neither its changes
            // nor the text filled in below reach the later stages.
            Event copy = event;
            // A listening tap reads what the key types, as the system's event text gives it.
            if (copy.type == EventType::keyDown && copy.unicodeText.empty())
                copy.unicodeText = KeyCharacters::forKey(copy.keyCode, copy.flags & EventFlags::shift);
            tap->callback(copy);
            continue;
        }
        // A filtering tap gets the event itself: its changes hold for the taps behind it and all
        // later stages. False ends the event here, before hot keys, windows and applications.
        if (!tap->callback(event)) return;
    }

    if (event.type == EventType::keyDown) {
        // The key went down as a hot key and is still held, so its repeats are swallowed instead
        // of being typed into an application.
        if (hotKeyDown_.count(event.keyCode)) {
            if (event.autorepeat) return;
        } else if (!event.autorepeat) {
            if (auto id = hotKeys.match(event.keyCode, event.flags)) {
                // Remembered by key code alone, so the matching key-up is swallowed even if the
                // modifiers were let go first. Pressed, repeated and released, a hot key leaves
                // nothing for the applications.
                hotKeyDown_.insert(event.keyCode);
                if (keepsJournal) {
                    Happening& h = nextEntry(journal, *registry_);
                    h.kind = Happening::Kind::hotKey;
                    h.time = scheduler.now();
                    h.app.clear();
                    h.record = InputRecord{};
                    h.text = std::to_string(id->id);
                    trimJournal(journal, *registry_, historyLimit);
                }
                hotKeys.deliver(*id);
                return;
            }
        }
    } else if (event.type == EventType::keyUp && hotKeyDown_.erase(event.keyCode)) {
        return;
    }
    // What the applications saw go down, so that a key coming up as Caps Lock again ends only there.
    if (event.type == EventType::keyDown && !event.autorepeat) {
        reachedDown_.insert(event.keyCode);
    } else if (event.type == EventType::keyUp) {
        const bool seen = reachedDown_.erase(event.keyCode) > 0;
        // tapsOnly_ names the depth at which release() sends its key-up: released at depth 0, it
        // is 1, which is what depth_ reads here. A key-up that a tap posts during that event runs
        // at depth 2 and is not held back.
        if (depth_ == tapsOnly_ && !seen) return;
    }
    // The program's own windows get what the key types, as its monitors do.
    if ((event.type == EventType::keyDown || event.type == EventType::keyUp) && event.characters.empty() &&
        ownWindows.keyWindow())
        event.characters = !event.unicodeText.empty() ? event.unicodeText
                                                      : KeyCharacters::forKey(event.keyCode, event.flags & EventFlags::shift);
    // A drag that began in another application's window stays with it.
    const bool appHoldsMouse = appMouseHeld_ && (isButtonUp(event.type) || isDrag(event.type));
    // The program's own windows come first and end the event if they take it, except while a press
    // made elsewhere is still held.
    if (!appHoldsMouse && ownWindows.deliver(event)) {
        const bool key = event.type == EventType::keyDown || event.type == EventType::keyUp ||
                         event.type == EventType::flagsChanged;
        if (!key) {
            // Mouse and scroll events are passed on to the local monitors with the number of the
            // window that took them, 0 if none is known. Key events are not told from here.
            event.ownWindow = ownWindows.lastDelivered().value_or(0);
            tellMonitors(event, true);
        }
        return;
    }
    // Keys go to the application in front; for mouse and scroll events this is only the fallback
    // when no running application's window is found.
    VirtualApp* target = workspace.front();
    AXElement window;
    if (isMouseEvent(event.type) || event.type == EventType::scrollWheel) {
        std::optional<std::pair<AXElement, std::string>> hit;
        if (isButtonDown(event.type)) {
            // The window under the press is remembered for the drags and the release. A press over
            // no window is held as well: its hit stays empty, so what follows goes to the
            // application in front.
            hit = axWindows.windowAt(event.location);
            appMouseHeld_ = true;
            mouseWindow_ = hit;
        } else if (appMouseHeld_ && (isButtonUp(event.type) || isDrag(event.type))) {
            hit = mouseWindow_;
            // The release itself still goes to the window of the press, since hit was read before
            // the hold is given up.
            if (isButtonUp(event.type)) {
                appMouseHeld_ = false;
                mouseWindow_.reset();
            }
        } else {
            hit = axWindows.windowAt(event.location);
        }
        // A window whose program no longer runs is passed over: the event goes to the application
        // in front, with no window set.
        if (hit)
            if (VirtualApp* a = workspace.running(axWindows.pid(hit->first))) {
                target = a;
                window = hit->first;
            }
    }
    deliverTo(target, event, window);
}

// Records the event first and only then lets anyone react, so the application's input shows it
// even if a monitor takes it or the handler ends the application.
void VirtualDesktop::deliverTo(VirtualApp* app, Event& event, AXElement window) {
    // With no application to receive it, the event ends here unrecorded, and the monitors do not
    // hear of it.
    if (!app) return;
    InputRecord r;
    r.time = scheduler.now();
    r.event = event;
    // With a marker set only that exact value counts: for a marker of 7, data 7 is marked and 5 is
    // not. Without one any value but 0 is marked.
    r.marked = marker ? event.sourceUserData == *marker : event.sourceUserData != 0;
    r.window = window.id;
    // Text carried by the event wins over what the key code and Shift would type.
    if (event.type == EventType::keyDown || event.type == EventType::keyUp)
        r.characters = !event.unicodeText.empty() ? event.unicodeText
                                                  : KeyCharacters::forKey(event.keyCode, event.flags & EventFlags::shift);
    app->input.push_back(r);
    trim(app->input);
    if (keepsJournal) {
        Happening& h = nextEntry(journal, *registry_);
        h.kind = Happening::Kind::input;
        h.time = r.time;
        h.app = app->info.bundleID;
        h.record = r;
        h.text.clear();
        trimJournal(journal, *registry_, historyLimit);
    }

    // A copy of the program in a process of its own is another application here.
    const bool own = app == &workspace.own();
    if (!own) tellMonitors(event, false);
    if (own) {
        if (event.type == EventType::keyDown || event.type == EventType::keyUp) event.characters = r.characters;
        const std::uint64_t bit = static_cast<std::uint32_t>(event.type) < 64 ? eventMaskBit(event.type) : 0;
        // A local monitor returning false keeps the event from the editor and the handler. Changes
        // it makes reach the editor's event, but the record and its characters were fixed before.
        if (!eachMonitor(*registry_, monitors_, bit, [&event](LocalMonitor& monitor) { return monitor(event); })) return;
    }
    if (app->editor && event.type == EventType::keyDown) app->editor->keyDown(event, r.characters);
    if (app->onInput) {
        // The handler may end the application.
        auto hears = app->onInput;
        hears(r);
    }
}

// --- the user's hands ----------------------------------------------------------------------------

std::int64_t VirtualDesktop::mapped(std::int64_t code) const {
    // Without a mapping, or for a key with no known usage, the code stands for itself.
    if (!tools.userKeyMapping) return code;
    auto usage = HidProperty::usageForKeyCode(code);
    if (!usage) return code;
    // The first matching entry whose target has a key code wins. The mapping is applied once, not
    // in a chain: with A to B and B to C, pressing A gives B.
    for (const auto& m : *tools.userKeyMapping)
        if (m.src == *usage)
            if (auto to = HidProperty::keyCodeForUsage(m.dst)) return *to;
    return code;
}

// Worked out anew from the held keys by what they act as, not by where they sit. Two keys both
// mapped to the same modifier therefore keep its flag up until the second is released.
std::uint64_t VirtualDesktop::deviceFlags() const {
    std::uint64_t f = capsLockOn_ ? EventFlags::capsLock : 0;
    for (const auto& [physical, acts] : held_)
        if (const ModifierKey* m = modifierKey(acts)) f |= m->side | m->generic;
    return f;
}

// Reads the flags as they are now, so callers must update held_ and capsLockOn_ first: a modifier
// going down carries its own flag, and one coming up no longer does.
Event VirtualDesktop::deviceKeyEvent(EventType type, std::int64_t code) const {
    Event e;
    e.type = type;
    e.keyCode = code;
    e.flags = deviceFlags();
    // These two flags belong to the key of this event only; they are not kept as state for the
    // next one.
    if (KeyCharacters::carriesFn(code)) e.flags |= EventFlags::function;
    if (KeyCharacters::isKeypadOrArrow(code)) e.flags |= EventFlags::numericPad;
    e.keyboardType = keyboardType;
    e.location = pointer_;
    return e;
}

void VirtualDesktop::modifierEvent(std::int64_t code) {
    Event e = deviceKeyEvent(EventType::flagsChanged, code);
    enter(e);
}

void VirtualDesktop::press(std::int64_t code) {
    // A key already down cannot go down twice; repeats come through autoRepeat().
    if (held_.count(code)) return;
    // The mapping is settled at the press and stored, so the release and the repeats use the same
    // key even if the mapping changes while it is held.
    const std::int64_t acts = mapped(code);
    // Reuses the map node of the last released key, sparing an allocation for each stroke. The
    // insert empties the spare, and the check above ensures that the code is not in the map yet.
    if (auto& node = registry_->spareKey) {
        node.key() = code;
        node.mapped() = acts;
        held_.insert(std::move(node));
    } else {
        held_[code] = acts;
    }
    if (modifierKey(acts)) return modifierEvent(acts);
    if (acts == kCapsLock) {
        // Caps Lock changes state on the way down and is reported as a flagsChanged event that
        // already carries the new state.
        capsLockOn_ = !capsLockOn_;
        return modifierEvent(acts);
    }
    enter(deviceKeyEvent(EventType::keyDown, acts));
}

// Lets a physical key go, named by its own code and not by what it was mapped to. A key that is
// not held is ignored.
void VirtualDesktop::release(std::int64_t code) {
    auto it = held_.find(code);
    if (it == held_.end()) return;
    const std::int64_t acts = it->second;
    // Taken out before the event is made, so a released modifier is missing from the flags of its
    // own event, unless another held key still gives them.
    registry_->spareKey = held_.extract(it);
    if (modifierKey(acts)) return modifierEvent(acts);
    if (acts == kCapsLock) return;   // Caps Lock reports its state changes only
    // Pressed as another key and mapped back to Caps Lock meanwhile, it comes up as Caps Lock,
    // which changes no state: an application that never saw the key go down gets no up. A tap
    // still reads it as the key it went down as.
    tapsOnly_ = mapped(code) == kCapsLock ? depth_ + 1 : 0;
    enter(deviceKeyEvent(EventType::keyUp, acts));
    // At 0 it matches no event, since the depth inside enter() is at least 1.
    tapsOnly_ = 0;
}

// Sends another key-down for a held key, as what it acted as when pressed. Modifiers and Caps Lock
// do not repeat, and a key that is not held gives nothing.
void VirtualDesktop::autoRepeat(std::int64_t code) {
    auto it = held_.find(code);
    if (it == held_.end() || modifierKey(it->second) || it->second == kCapsLock) return;
    Event e = deviceKeyEvent(EventType::keyDown, it->second);
    e.autorepeat = true;
    enter(e);
}

// Gives the physical codes, not the mapped ones, so they can be handed straight to release().
std::set<std::int64_t> VirtualDesktop::keysDown() const {
    std::set<std::int64_t> out;
    for (const auto& [k, v] : held_) out.insert(k);
    return out;
}

namespace {
// Buttons other than left and right share the "other" types; the event's mouseButton tells them
// apart.
EventType buttonType(MouseButton b, bool down) {
    switch (b) {
    case MouseButton::left: return down ? EventType::leftMouseDown : EventType::leftMouseUp;
    case MouseButton::right: return down ? EventType::rightMouseDown : EventType::rightMouseUp;
    default: return down ? EventType::otherMouseDown : EventType::otherMouseUp;
    }
}
} // namespace

void VirtualDesktop::mouseDown(MouseButton b) {
    // Counted as held before the event enters, so a callback that moves the mouse meanwhile
    // already drags.
    buttons_.insert(b);
    Event e;
    e.type = buttonType(b, true);
    e.mouseButton = static_cast<std::int64_t>(b);
    e.flags = deviceFlags();
    e.location = pointer_;
    enter(e);
}

void VirtualDesktop::mouseUp(MouseButton b) {
    // No longer held before the event enters, so a move made from a callback is not a drag with
    // this button.
    buttons_.erase(b);
    Event e;
    e.type = buttonType(b, false);
    e.mouseButton = static_cast<std::int64_t>(b);
    e.flags = deviceFlags();
    e.location = pointer_;
    enter(e);
}

// Only builds the event; the stored pointer is changed by enter(), so a move dropped for posting
// too deep leaves the pointer where it was.
void VirtualDesktop::moveMouse(Point to) {
    Event e;
    // A drag reports the lowest button held, as the system does.
    e.type = EventType::mouseMoved;
    if (!buttons_.empty()) {
        const MouseButton b = *buttons_.begin();
        e.type = b == MouseButton::left    ? EventType::leftMouseDragged
                 : b == MouseButton::right ? EventType::rightMouseDragged
                                           : EventType::otherMouseDragged;
        e.mouseButton = static_cast<std::int64_t>(b);
    }
    e.flags = deviceFlags();
    e.location = to;
    enter(e);
}

// Scrolling leaves the pointer in place, and the event goes to the window under it rather than to
// the one in front.
void VirtualDesktop::scroll(std::int32_t lines, bool horizontal) {
    Event e;
    e.type = EventType::scrollWheel;
    e.scrollLines = lines;
    e.scrollHorizontal = horizontal;
    e.flags = deviceFlags();
    e.location = pointer_;
    enter(e);
}

// --- applications --------------------------------------------------------------------------------

VirtualApp& VirtualDesktop::addEditor(const std::string& bundleID, const std::string& name) {
    VirtualApp& a = workspace.install(bundleID, name, "/Applications/" + name + ".app");
    // An application that already has an editor keeps it. The editors made here work on the
    // desktop's one pasteboard.
    if (!a.editor) a.editor = std::make_shared<VirtualEditor>(pasteboard);
    workspace.launchNow(bundleID, true);
    return a;
}

// Null both when the application is not installed and when it has no editor. The application owns
// the editor, so the pointer must not be kept beyond it.
VirtualEditor* VirtualDesktop::editor(const std::string& bundleID) {
    VirtualApp* a = workspace.app(bundleID);
    return a ? a->editor.get() : nullptr;
}

} // namespace varnok::platform
