#pragma once
// The seam: every service the program asks of the system, as small interfaces, gathered once at
// start-up and passed down. Nothing above this folder reaches the system any other way.
//
// Two backends stand behind it: virtual/ (the simulated desktop, for tests, the self-test, snapshots
// and every service Linux lacks) and desktop/ (what a Linux desktop really offers, through Qt).

namespace varnok {

class Scheduler;

namespace platform {

class UserDefaults;     // UserDefaults.h — typed per-domain settings
class FileSystem;       // FileSystem.h — trash, cloud placeholders, home and data folders
class SystemLog;        // SystemLog.h — single background-failure lines
class Environment;      // Environment.h — process environment variables
class HostInfo;         // HostInfo.h — this machine's name
class BundleInfo;       // BundleInfo.h — the program's identifier, version, resources
class KeyboardLayout;   // KeyboardLayout.h — key code → character of the current layout
class AppDirectory;     // AppDirectory.h — installed applications by bundle id
class FileInfo;         // FileInfo.h — bundle ids, display names, icons, showing in the file manager
class EventTaps;        // Events.h — session taps and local key monitors
class EventPost;        // Events.h — posting synthetic events
class HotKeys;          // HotKeys.h — system-wide hot keys
class Workspace;        // Workspace.h — running and front applications, open, activate
class Pasteboard;       // Pasteboard.h — items with several types, change count
class Permissions;      // Permissions.h — Accessibility and the others
class SystemTools;      // SystemTools.h — hidutil, pmset, pgrep … and their answers
class Screens;          // Screens.h — displays and their frames
class Sound;            // Sound.h — the beep
class StatusBar;        // StatusBar.h — the program's status item
class Dialogs;          // Dialogs.h — alerts and open panels
class LoginItem;        // LoginItem.h — the start at login
class LaterStarts;      // LaterStarts.h — one instance; later starts hand their links over
class LinkTypes;        // LinkTypes.h — the program as the handler of its URL scheme
class Wake;             // Wake.h — the end of a system sleep
class OwnWindows;       // OwnWindows.h — the program's own floating windows and their events
class OverlayWindows;   // OverlayWindows.h — compositing, the pointer grab and workspaces for overlays
class AXWindows;        // AXWindows.h — other applications' windows through the accessibility interface
class ReduceMotion;     // AXWindows.h — the Reduce Motion display setting
class Appearance;       // Appearance.h — the desktop's light or dark preference
class Images;           // Images.h — decoding pictures, the one PNG form
class Browser;          // Browser.h — the web browser's tabs
class ScreenCapture;    // ScreenCapture.h — pictures of a display
class FileWatch;        // FileWatch.h — folders whose entries changed or that went
class Http;             // Http.h — web pages fetched by GET
class ProcessMemory;    // ProcessMemory.h — this process's own memory figures
class Processes;        // Processes.h — child processes, this process's id and environment
class ScriptHost;       // ScriptHost.h — AppleScript; none where the system cannot run it
class TestWindows;      // TestWindows.h — the self-test's test window in a process of its own

struct Platform {
    Scheduler* scheduler = nullptr;
    UserDefaults* defaults = nullptr;
    FileSystem* files = nullptr;
    SystemLog* log = nullptr;
    Environment* env = nullptr;
    HostInfo* host = nullptr;
    BundleInfo* bundle = nullptr;
    KeyboardLayout* keyboardLayout = nullptr;
    AppDirectory* apps = nullptr;
    FileInfo* fileInfo = nullptr;
    EventTaps* eventTaps = nullptr;
    EventPost* eventPost = nullptr;
    HotKeys* hotKeys = nullptr;
    Workspace* workspace = nullptr;
    Pasteboard* pasteboard = nullptr;
    Permissions* permissions = nullptr;
    SystemTools* systemTools = nullptr;
    Screens* screens = nullptr;
    Sound* sound = nullptr;
    StatusBar* statusBar = nullptr;
    Dialogs* dialogs = nullptr;
    LoginItem* loginItem = nullptr;
    LaterStarts* laterStarts = nullptr;
    LinkTypes* linkTypes = nullptr;
    Wake* wake = nullptr;
    OwnWindows* ownWindows = nullptr;
    OverlayWindows* overlays = nullptr;
    AXWindows* axWindows = nullptr;
    ReduceMotion* reduceMotion = nullptr;
    Appearance* appearance = nullptr;
    Images* images = nullptr;
    Browser* browser = nullptr;
    ScreenCapture* screenCapture = nullptr;
    FileWatch* fileWatch = nullptr;
    Http* http = nullptr;
    ProcessMemory* memory = nullptr;
    // Real under every backend: children are processes of this very system.
    Processes* processes = nullptr;
    // None where no AppleScript runs (a Linux desktop): its steps then fail with their message.
    ScriptHost* scripts = nullptr;
    // None where the self-test cannot open a window that the window feature reaches.
    TestWindows* testWindows = nullptr;
    // The clipboard the user copies to: the clipboard history watches it and a pick the user makes
    // is put there. The simulated desktop's is its pasteboard; a desktop's is the real one, while
    // the program's own pastes keep to `pasteboard`, where its posted keys go.
    Pasteboard* clipboard = nullptr;
    // Posted keys reach the applications the user works in (false on a Linux desktop, where they
    // reach the simulated desktop only).
    bool postedKeysReachApps = true;
    // The desktop is a Mac's, as the simulated one stands for: texts that name its parts (the Dock,
    // ⌘Tab, Finder, System Settings, iCloud Drive) hold there. False on a Linux desktop.
    bool macDesktop = true;
    // The key engine's keys act on the real keyboard and the applications the user works in. False
    // where the backend cannot tap, grab or post keys system-wide (the simulated desktop, a session
    // without X11); the pages that record such keys then say so.
    bool keysActOnDesktop = false;
};

// Points the basic services of p at a backend's set, which holds them under these names.
template <class Backend>
void fillBasicServices(Platform& p, Backend& b) {
    p.defaults = &b.defaults;
    p.files = &b.files;
    p.log = &b.log;
    p.env = &b.env;
    p.host = &b.host;
    p.bundle = &b.bundle;
    p.keyboardLayout = &b.keyboardLayout;
    p.apps = &b.apps;
    p.fileInfo = &b.fileInfo;
}

} // namespace platform
} // namespace varnok
