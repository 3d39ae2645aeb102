#pragma once
// The keys of a real X11 desktop (Xorg, or X11 applications under XWayland), on a connection of
// the program's own:
// - hot keys are passive key grabs on the root window, also with Caps Lock and Num Lock held;
// - the session tap sees every key through XInput 2 raw events and takes exactly the keys it was
//   told it may take, by passive grabs that freeze the keyboard until the tap has decided: a key it
//   lets pass unchanged is replayed to the application, any other is swallowed and what the tap
//   made of it is posted. While a swallowed key is down the keyboard stays grabbed, so its up (and
//   the keys typed meanwhile, which a held modifier rule changes) come to the tap as well;
// - posted keys go through XTEST, with the program's own events matched by their sequence so that
//   they never return to the tap as the user's; text the keymap cannot type is pasted through the
//   clipboard, whose contents the user had come back after each paste;
// - the front application is the root window's _NET_ACTIVE_WINDOW, named by its desktop entry;
//   applications start from their desktop entries through GIO, and a launch is the first window of
//   an application in the window manager's list.
//
// The simulated desktop keeps what X11 has no notion of: the permission stand-in, the program's
// own windows' local monitors and the other applications' menus.
// No xcb header here: the services below are small, the connection lives in its unit.

#include "platform/Events.h"
#include "platform/HotKeys.h"
#include "platform/KeyboardLayout.h"
#include "platform/SystemTools.h"
#include "platform/Workspace.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varnok::platform {

class X11Session {
public:
    // None without a display, or when the server lacks XInput 2.2 or XTEST; *why says which.
    static std::unique_ptr<X11Session> open(const std::string& display, std::string* why = nullptr);
    // A session over a connection whose other end is no X server but a benchmark's stub: the stub
    // has written the connection's setup and the answers to the two extension queries (XInput, then
    // XTEST) before; nothing else is asked, and the keymap is the US one.
    static std::unique_ptr<X11Session> openStub(int fd);
    // Gives back what the session changed on the server: the grabs, the Caps Lock mapping and the
    // keys bound for posting. Once; the destructor does it when nothing did before.
    void end();
    ~X11Session();
    X11Session(const X11Session&) = delete;
    X11Session& operator=(const X11Session&) = delete;

    // The connection's descriptor: readable when the server has sent something.
    int fd() const;
    // How often the keymap of what keys type was read from the server (0 without XKB).
    std::uint64_t keymapLoads() const;
    // Handles every event the server has sent, then sends what is waiting.
    void pump();
    // Handles the events libxcb has already read (a reply fetched outside a pump reads whatever
    // came before it), without reading the connection: the descriptor does not tell of those.
    // Cheap enough for every turn of the main loop.
    void pumpQueued();
    // A round trip (everything asked before has been done by the server), then pump().
    void sync();
    // Called when a round trip the session made for itself may have queued events, so that the
    // owner pumps on a later turn (the descriptor does not tell of those).
    std::function<void()> onQueued;

    // Caps Lock makes F18 (the X keymap's Caps Lock key is changed, and its lock taken away), as
    // the system key mapping does on the Mac; false puts Caps Lock back. A key held while the
    // mapping changes keeps the code of its down. The server's lock is let go while the mapping
    // holds (nothing could let it go) and comes back as the user had set it.
    void mapCapsToF18(bool on);
    bool capsMapped() const;
    // Puts Caps Lock back when the keymap still has this program's mapping (after a crash). Only the
    // copy that stays may call it: a later start that hands over finds the running copy's mapping.
    void restoreCapsIfLeft();

    // Where the primary monitor's top left is on the root window: the taps' pointer events are
    // given from there.
    void setPrimaryOrigin(Point rootOrigin);

    // The keyboard type the tap's events carry (ANSI 40, JIS 42).
    void setKeyboardType(std::int64_t type);

    // Whether the server's present layout group types ASCII letters; true when it cannot be told.
    bool asciiInput() const;

    // The X key code of a virtual key code by the key's place; 0 when it has none.
    static std::uint8_t placeOf(std::int64_t keyCode);

    struct Impl;
    Impl& impl() { return *d_; }

private:
    explicit X11Session(std::unique_ptr<Impl> d);
    std::unique_ptr<Impl> d_;
    bool ended_ = false;
};

class X11HotKeys final : public HotKeys {
public:
    explicit X11HotKeys(X11Session& session) : session_(session) {}
    ~X11HotKeys() override;
    void installPressHandler(PressHandler handler) override;
    void installReleaseHandler(PressHandler handler) override;
    std::optional<HotKeyRef> registerHotKey(std::uint32_t keyCode, std::uint32_t carbonModifiers, HotKeyID id) override;
    void unregisterHotKey(HotKeyRef ref) override;
    std::optional<std::vector<SymbolicHotKey>> symbolicHotKeys() const override { return std::vector<SymbolicHotKey>{}; }
    // Every passive grab of the session goes, the taps see no key, and a Caps Lock press leaves
    // the server's lock as it was.
    void giveWayToRecording(bool recording) override;

private:
    X11Session& session_;
    std::vector<HotKeyRef> refs_;
};

// Taps on the X server; local monitors and global ones stay with `own` (the program's windows
// reach those through the toolkit).
class X11EventTaps final : public EventTaps {
public:
    X11EventTaps(X11Session& session, EventTaps& own) : session_(session), own_(own) {}
    std::unique_ptr<EventTap> createSessionTap(std::uint64_t mask, bool headInsert, bool listenOnly,
                                               TapCallback callback) override;
    std::uint64_t addLocalMonitor(std::uint64_t mask, LocalMonitor monitor) override {
        return own_.addLocalMonitor(mask, std::move(monitor));
    }
    void removeLocalMonitor(std::uint64_t id) override { own_.removeLocalMonitor(id); }
    std::uint64_t addGlobalMonitor(std::uint64_t mask, GlobalMonitor monitor) override {
        return own_.addGlobalMonitor(mask, std::move(monitor));
    }
    void removeGlobalMonitor(std::uint64_t id) override { own_.removeGlobalMonitor(id); }
    // The server's keyboards, by name.
    std::optional<std::vector<std::string>> attachedKeyboards() const override;

private:
    X11Session& session_;
    EventTaps& own_;
};

// Keys and text through XTEST. Mouse events and the pointer stay with `pointer` (the desktop's).
class X11EventPost final : public EventPost {
public:
    X11EventPost(X11Session& session, EventPost& pointer) : session_(session), pointer_(pointer) {}
    std::uint64_t flagsState(SourceState state) const override;
    void post(const Event& event, PostLocation location) override;
    Point pointerLocation() const override { return pointer_.pointerLocation(); }
    void warpPointer(Point to) override { pointer_.warpPointer(to); }
    // A key with a place in the keymap (fn has none, 英数 and かな need their key in it).
    bool canPressKey(std::int64_t keyCode) const override;
    // An X key event carries no keyboard type: the keys are the session's keyboard's.
    bool postsKeyboardType() const override { return false; }
    // Text goes key by key through the keymap, or through the clipboard and Ctrl+V; a scroll is
    // one wheel button press per line.
    bool postsWholeEvents() const override { return false; }
    // Into a terminal: the text is offered as the clipboard and the primary selection both and
    // Shift+Insert pastes it (xterm and rxvt read the selection, the others the clipboard), a line
    // break going as Return; both come back to the user's once the terminal has read them.
    bool pasteText(const std::string& text) override;

private:
    X11Session& session_;
    EventPost& pointer_;
};

// The front application from the window manager; everything else from `rest`.
class X11Workspace final : public Workspace {
public:
    // ownPid: this process, which stands as ownBundleID. appFolders: where desktop entries are
    // looked up, in order (XDG_DATA_HOME's, then XDG_DATA_DIRS', "applications" inside each).
    X11Workspace(X11Session& session, Workspace& rest, std::int32_t ownPid,
                 std::vector<std::string> appFolders);
    ~X11Workspace() override;

    // The simulated ones, then every application with a window on the X server.
    std::vector<RunningApp> runningApplications() const override;
    std::optional<RunningApp> frontmostApplication() const override;
    // A desktop entry (a ".desktop" path) starts through GIO, or its running application's front
    // window comes forward; the completion runs once its first window is up. Any other is rest's.
    void openApplication(const std::filesystem::path& app, const OpenOptions& options, OpenCompletion completion) override;
    void open(const std::vector<std::string>& urls, const std::filesystem::path& app, const OpenOptions& options,
              OpenCompletion completion) override {
        rest_.open(urls, app, options, std::move(completion));
    }
    bool openURL(const std::string& url) override { return rest_.openURL(url); }
    // An application with a window on the X server is activated there (its front window).
    bool activate(std::int32_t pid, ActivateOption option) override;
    bool hide(std::int32_t pid) override { return rest_.hide(pid); }
    void unhide(std::int32_t pid) override { rest_.unhide(pid); }
    bool ownHidden() const override { return rest_.ownHidden(); }
    void hideOwn() override { rest_.hideOwn(); }
    void unhideOwnWithoutActivation() override { rest_.unhideOwnWithoutActivation(); }
    void activateOwn() override { rest_.activateOwn(); }
    ObserverID observeFrontApplication(std::function<void(const RunningApp&)> observer) override;
    // rest's launches, and each application whose first window appears in the window manager's list.
    ObserverID observeLaunch(std::function<void(const RunningApp&)> observer) override;
    // rest's quits, and each application whose last window left the window manager's list.
    ObserverID observeQuit(std::function<void(const RunningApp&)> observer) override;
    void removeObserver(ObserverID id) override;
    bool dockAvailable() const override { return rest_.dockAvailable(); }
    void sendDockNotification(const std::string& name) override { rest_.sendDockNotification(name); }

    // The application a window manager's window belongs to: its desktop entry (by StartupWMClass,
    // else by the executable of its process), else its WM_CLASS.
    RunningApp appOf(std::int32_t pid, const std::string& wmInstance, const std::string& wmClass) const;
    RunningApp appOfWindow(std::uint32_t window) const;

    // Runs a job on a later turn of the main loop: completions never run inside the call.
    std::function<void(std::function<void()>)> later;
    // Runs a job once the seconds have passed; an opening whose application shows no window by
    // then fails. Without it an opening waits as long as it takes.
    std::function<void(double seconds, std::function<void()>)> after;
    static constexpr double kWindowWait = 30;

    // Whether the front window is a terminal emulator's, whose paste key is not Ctrl+V.
    bool frontIsTerminal() const;

private:
    void frontChanged();
    void clientsChanged();
    void soon(std::function<void()> job) { later ? later(std::move(job)) : job(); }
    struct Opening {
        std::string id;
        std::int32_t pid = 0;
        bool activate = true;
        OpenCompletion completion;
        std::string name;         // the entry's, for the failure
        std::uint64_t serial = 0;
    };
    std::uint64_t nextOpening_ = 0;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);   // what a late job finds gone
    void givenUp(std::uint64_t serial);
    std::vector<Opening> openings_;
    std::vector<std::pair<std::uint32_t, RunningApp>> windows_;   // the manager's, back to front
    std::map<ObserverID, std::function<void(const RunningApp&)>> launchObservers_;
    std::map<ObserverID, ObserverID> restLaunch_;
    std::map<ObserverID, std::function<void(const RunningApp&)>> quitObservers_;
    std::map<ObserverID, ObserverID> restQuit_;

    X11Session& session_;
    Workspace& rest_;
    std::int32_t ownPid_;
    std::vector<std::string> appFolders_;
    std::optional<RunningApp> front_;
    std::map<ObserverID, std::function<void(const RunningApp&)>> observers_;
    ObserverID next_ = 1ull << 40;   // apart from the ids rest hands out
    struct Entry {
        std::string id, name, wmClass, exec;
        std::filesystem::path location;
        bool terminal = false;   // its categories name it a TerminalEmulator
    };
    mutable std::optional<std::vector<Entry>> entries_;
};

// The layout of the simulated desktop, with the input source's kind the server's: a layout group
// that types no ASCII letters (Cyrillic, Greek …) is a non-ASCII input source.
class X11KeyboardLayout final : public KeyboardLayout {
public:
    X11KeyboardLayout(X11Session& session, KeyboardLayout& rest) : session_(session), rest_(rest) {}
    std::optional<std::string> translate(std::uint16_t keyCode) override { return rest_.translate(keyCode); }
    int keyboardType() override { return rest_.keyboardType(); }
    bool asciiCapable() override { return session_.asciiInput(); }

private:
    X11Session& session_;
    KeyboardLayout& rest_;
};

// The system tools of the simulated desktop, with the key mapping tool made real: a mapping of
// Caps Lock to F18 changes the X keymap (the simulated tool still answers as before).
class X11KeyMappingTool final : public SystemTools {
public:
    X11KeyMappingTool(X11Session& session, SystemTools& rest) : session_(session), rest_(rest) {}
    ToolResult run(const std::filesystem::path& tool, const std::vector<std::string>& args,
                   const std::string& input = {}) override;
    void start(const std::filesystem::path& tool, const std::vector<std::string>& args,
               std::function<void(const ToolResult&)> done = {}, const std::string& input = {}) override;

private:
    void follow(const std::filesystem::path& tool, const std::vector<std::string>& args);
    X11Session& session_;
    SystemTools& rest_;
};

} // namespace varnok::platform
