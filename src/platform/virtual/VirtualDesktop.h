#pragma once
// The simulated desktop behind the seam: keyboard and mouse as the user's hands work them, the key
// pipeline (device input → the system key mapping → session taps in order, head-inserted first →
// the hot-key matcher → the front application), the applications with their input logs, the
// pasteboard, permissions, system tools, screens and sounds, all on one scheduler (a VirtualClock in
// tests).
//
// Events posted while a tap callback runs are delivered at once, before the event in hand goes on:
// what a tap posts reaches the applications in the order it was posted, ahead of the event that it
// lets pass. Events posted at hid and at session both pass the session taps; only device input goes
// through the key mapping. System-defined events (media keys) reach no tap and are only recorded.
// While the Accessibility permission is withdrawn, taps are refused and existing ones see nothing.

#include "base/Scheduler.h"
#include "platform/BundleInfo.h"
#include "platform/Events.h"
#include "platform/virtual/VirtualAXWindows.h"
#include "platform/virtual/VirtualBrowser.h"
#include "platform/virtual/VirtualScreenCapture.h"
#include "platform/virtual/VirtualEditor.h"
#include "platform/virtual/VirtualHotKeys.h"
#include "platform/virtual/VirtualImages.h"
#include "platform/virtual/VirtualOwnWindows.h"
#include "platform/virtual/VirtualPasteboard.h"
#include "platform/virtual/VirtualPermissions.h"
#include "platform/virtual/VirtualScreens.h"
#include "platform/virtual/VirtualScripts.h"
#include "platform/virtual/VirtualSound.h"
#include "platform/virtual/VirtualSystemTools.h"
#include "platform/virtual/VirtualTestWindows.h"
#include "platform/virtual/VirtualWorkspace.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace varnok::platform {

struct Platform;

// One thing that happened on the desktop, in order.
struct Happening {
    enum class Kind {
        input,      // an event reached an application (app, record)
        mediaKey,   // a system-defined event was posted (record.event)
        hotKey,     // a hot-key press was delivered (text: the id)
        note,       // workspace, tools, sounds, taps (text)
    };
    Kind kind = Kind::note;
    TimePoint time = 0;
    std::string app;
    InputRecord record;
    std::string text;
};

class VirtualDesktop final : public EventTaps, public EventPost {
public:
    static constexpr std::string_view kOwnBundleID = varnok::platform::kOwnBundleID;
    static constexpr const char* kEditorBundleID = "jp.varnok.sim.Editor";

    explicit VirtualDesktop(Scheduler& scheduler, std::string ownBundleID = std::string(kOwnBundleID));
    ~VirtualDesktop() override;
    VirtualDesktop(const VirtualDesktop&) = delete;
    VirtualDesktop& operator=(const VirtualDesktop&) = delete;

    // Fills the event, hot-key, workspace, pasteboard (also as the clipboard), image, permission,
    // system-tool, screen and sound services (and the scheduler when none is set).
    void fill(Platform& platform);

    // EventTaps
    std::unique_ptr<EventTap> createSessionTap(std::uint64_t mask, bool headInsert, bool listenOnly,
                                               TapCallback callback) override;
    std::uint64_t addLocalMonitor(std::uint64_t mask, LocalMonitor monitor) override;
    void removeLocalMonitor(std::uint64_t id) override;
    std::uint64_t addGlobalMonitor(std::uint64_t mask, GlobalMonitor monitor) override;
    void removeGlobalMonitor(std::uint64_t id) override;
    std::size_t globalMonitorCount() const { return globals_.size(); }
    // Refuse new global monitors.
    bool refuseGlobalMonitors = false;
    // An event that reached one of the program's own windows through the toolkit (a Linux desktop):
    // the local monitors see it as they would on the Mac. False when one of them consumed it.
    bool ownWindowEvent(Event& event);
    std::optional<std::vector<std::string>> attachedKeyboards() const override { return keyboards; }

    // EventPost
    std::uint64_t flagsState(SourceState state) const override;
    void post(const Event& event, PostLocation location) override;
    Point pointerLocation() const override { return pointer_; }
    void warpPointer(Point to) override { pointer_ = to; }

    // The user's hands. Keys are virtual key codes of the physical keys.
    void press(std::int64_t keyCode);
    void release(std::int64_t keyCode);
    // One auto-repeat of a held key (ignored for keys that are up and for modifiers).
    void autoRepeat(std::int64_t keyCode);
    void mouseDown(MouseButton button);
    void mouseUp(MouseButton button);
    void moveMouse(Point to);
    void scroll(std::int32_t lines, bool horizontal = false);
    bool anyKeyDown() const { return !held_.empty(); }
    std::set<std::int64_t> keysDown() const;
    // The keyboard type that the device's events carry.
    std::int64_t keyboardType = 40;

    // The system switches a tap off (too slow, or by the user's input): it gets the notification.
    void disableTap(std::size_t position, bool byTimeout);
    std::size_t tapCount() const;
    bool tapEnabled(std::size_t position) const;
    // Refuse new taps even with the permission.
    bool refuseTaps = false;
    // Secure input, as a password field turns it on: meanwhile no session tap sees a keyboard event.
    bool secureInput = false;

    // A text editor application, installed, running and in front.
    VirtualApp& addEditor(const std::string& bundleID = kEditorBundleID, const std::string& name = "Editor");
    VirtualEditor* editor(const std::string& bundleID = kEditorBundleID);

    // The value in source user data that counts as the program's marker in the input logs; without
    // one any non-zero value counts.
    std::optional<std::int64_t> marker;

    // At most this many entries are kept in the journal, the posted list and each input log (the
    // older half goes when one fills up); 0 keeps everything, as tests need. A long-running program
    // sets a limit.
    std::size_t historyLimit = 0;
    // What the running program keeps: enough to look back over the last moments, flat however long
    // it runs.
    static constexpr std::size_t kRunningHistoryLimit = 2000;
    // The journal is read by tests and varnok-sim only: a running program keeps none.
    bool keepsJournal = true;

    // The browser ("com.google.Chrome") shows the pages it opened as tabs, and the Finder focuses a
    // window titled with the folder's name, this long after the opening.
    static constexpr double openedWindowSeconds = 0.2;

    std::vector<Happening> journal;
    // Every event posted by the program, with where it was posted.
    std::vector<std::pair<Event, PostLocation>> posted;
    std::optional<std::vector<std::string>> keyboards = std::vector<std::string>{"Apple Internal Keyboard / Trackpad"};

    Scheduler& scheduler;
    VirtualPermissions permissions;
    VirtualPasteboard pasteboard;
    VirtualImages images;
    VirtualScripts scripts;
    VirtualScreens screens;
    VirtualSound sound;
    VirtualHotKeys hotKeys;
    VirtualSystemTools tools;
    VirtualWorkspace workspace;
    // The program's own windows: mouse and key events they take never reach the front application.
    VirtualOwnWindows ownWindows;
    // Other applications' windows. Mouse events that no own window takes go to the application
    // window under the pointer (drags and the up to the window of their down), else to the front
    // application.
    VirtualAXWindows axWindows;
    VirtualReduceMotion reduceMotion;
    // Google Chrome's tabs, and the screen picture with its region tool.
    VirtualBrowser browser;
    VirtualScreenCapture capture;
    // The self-test's test window, a copy of the program with a floating window.
    VirtualTestWindows testWindows;
    // The file manager, "com.apple.finder": a folder opened with its default application becomes the
    // title of its focused window.
    static constexpr const char* kFinderBundleID = "com.apple.finder";
    // A window its application shows once the program has opened it.
    void addWindowAtLaunch(const VirtualWindow& window) { atLaunch_[window.bundleID].push_back(window); }

    struct TapState;
    struct Registry;

private:
    void scriptOpenings();
    void enter(Event event);
    void deliverTo(VirtualApp* app, Event& event, AXElement window);
    void note(std::string text);
    // The folder a file URL or an absolute path names; none for anything else.
    static std::optional<std::filesystem::path> folderOf(const std::string& url);
    void openedInFinder(std::filesystem::path folder);
    template <class T>
    void trim(std::vector<T>& list) {
        if (historyLimit && list.size() > historyLimit)
            list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(list.size() / 2));
    }
    std::int64_t mapped(std::int64_t keyCode) const;
    std::uint64_t deviceFlags() const;
    Event deviceKeyEvent(EventType type, std::int64_t code) const;
    void modifierEvent(std::int64_t code);

    std::shared_ptr<Registry> registry_;
    std::map<std::int64_t, std::int64_t> held_;      // physical key → the key it acts as
    std::set<std::int64_t> hotKeyDown_;               // keys whose down pressed a hot key
    bool capsLockOn_ = false;
    std::uint64_t hidPostedMods_ = 0;
    Point pointer_{720, 450};
    std::set<MouseButton> buttons_;
    bool appMouseHeld_ = false;
    std::optional<std::pair<AXElement, std::string>> mouseWindow_;
    std::map<std::string, std::vector<VirtualWindow>> atLaunch_;
    int depth_ = 0;
    int tapsOnly_ = 0;   // the depth of a device event for the taps alone (0: none)
    std::set<std::int64_t> reachedDown_;   // keys whose down the applications got, not yet up
    std::map<std::uint64_t, std::pair<std::uint64_t, LocalMonitor>> monitors_;
    std::map<std::uint64_t, std::pair<std::uint64_t, GlobalMonitor>> globals_;
    std::uint64_t nextMonitor_ = 1;
    void tellMonitors(const Event& event, bool own);
};

} // namespace varnok::platform
