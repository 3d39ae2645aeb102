#pragma once
// The whole Platform of the program on a Linux desktop, assembled in one place: Linux services where
// the desktop has them (defaults, files, log, host, bundle, the tray, dialogs, the single instance,
// the start at login, the link registration, wake, the screens and the pointer), the simulated
// desktop for what Linux lacks (keys, hot keys, the applications and their windows, pasteboard,
// permissions, tools, the screen picture), while pages, files and folders open for real; the
// browser reports itself unavailable; the
// sounds are the program's own. The clipboard the user copies to is the real one (the program's own pastes keep to the
// simulated pasteboard). VARNOK_PLATFORM=virtual also makes the status item, the start at login, the link registration, the
// screens and the pointer simulated, so that the
// real desktop is left alone. SIGTERM and SIGINT quit through the event loop.
//
// Made after the QApplication and before anything reads the platform.

#include "platform/Platform.h"
#include "platform/posix/PosixProcesses.h"
#include "platform/qt/DesktopDialogs.h"
#include "platform/linux/DesktopFileWatch.h"
#include "platform/qt/DesktopHttp.h"
#include "platform/linux/ProcMemory.h"
#include "platform/qt/DesktopImages.h"
#include "platform/linux/DesktopLaterStarts.h"
#include "platform/linux/DesktopLoginItem.h"
#include "platform/qt/DesktopPasteboard.h"
#include "platform/qt/TransientPasteboard.h"
#include "platform/qt/DesktopWorkspace.h"
#include "platform/linux/GlibFdWatch.h"
#include "platform/linux/DesktopReduceMotion.h"
#include "platform/qt/DesktopScreens.h"
#include "platform/linux/DesktopServices.h"
#include "platform/qt/DesktopSound.h"
#include "platform/qt/DesktopStatusBar.h"
#include "platform/Browser.h"
#include "platform/linux/DesktopAppearance.h"
#include "platform/qt/OwnKeyFilter.h"
#include "platform/qt/OwnWindowMirror.h"
#include "platform/qt/QtScheduler.h"
#include "platform/linux/WakeWatch.h"
#include "platform/linux/X11Desktop.h"
#include "platform/linux/X11Overlays.h"
#include "platform/linux/X11QtKeymapNotices.h"
#include "platform/linux/X11Pointer.h"
#include "platform/linux/X11RegionTool.h"
#include "platform/linux/X11Screen.h"
#include "platform/linux/X11TestWindows.h"
#include "platform/linux/X11Windows.h"
#include "platform/virtual/VirtualDesktop.h"
#include "platform/virtual/VirtualLinkTypes.h"
#include "platform/virtual/VirtualStatusBar.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QObject;
class QSocketNotifier;

namespace varnok::platform {

class DesktopPlatform {
public:
    static constexpr const char* platformKey = "VARNOK_PLATFORM";

    struct Options {
        // Draws the tray's icon.
        DesktopStatusBar::Renderer trayIcon;
        // The links a later start may hand over.
        LinkFilter links;
        // The program's name in its desktop entries.
        std::function<std::string(const BundleInfo& bundle)> name;
    };

    explicit DesktopPlatform(Options options);
    ~DesktopPlatform();
    // Ends the process once the quit's steps have run, with what the teardown would do outside it
    // (the defaults written, the X11 grabs and key mappings given back, the children's groups
    // ended, the socket of later starts removed, the background jobs under way finished) and
    // without taking its memory down, which the system does at once. Returns, leaving it to the
    // teardown, while the toolkit holds the clipboard.
    void endNow(int status);
    DesktopPlatform(const DesktopPlatform&) = delete;
    DesktopPlatform& operator=(const DesktopPlatform&) = delete;

    Platform& platform() { return platform_; }
    // VARNOK_PLATFORM=virtual was asked for.
    bool simulatedOnly() const { return simulatedOnly_; }
    // The tray icon, used unless the status item is simulated.
    DesktopStatusBar& tray() { return tray_; }
    // This process as the workspace knows it.
    std::int32_t ownPid() { return simulated_.workspace.own().info.pid; }
    // The keys act on the X11 desktop (the program runs on Qt's xcb platform, whose server has
    // XInput 2 and XTEST).
    bool keysOnX11() const { return x11_ != nullptr; }

private:
    void followScreens();
    void useX11(const std::string& display);

    QtScheduler scheduler_;
    DesktopServices desktop_;
    bool simulatedOnly_;
    VirtualDesktop simulated_;
    VirtualStatusBar simulatedBar_;
    DesktopStatusBar tray_;
    DesktopDialogs dialogs_;
    DesktopLaterStarts laterStarts_;
    std::unique_ptr<DesktopLoginItem> loginItem_;
    std::unique_ptr<DesktopLinkTypes> linkTypes_;
    UnavailableBrowser noBrowser_;
    VirtualLinkTypes simulatedLinks_;
    WakeWatch wake_;
    DesktopFileWatch fileWatch_;
    DesktopHttp http_;
    ProcMemory memory_;
    PosixProcesses processes_{scheduler_};
    DesktopReduceMotion reduceMotion_;
    DesktopAppearance appearance_;
    X11OverlayWindows overlays_;
    DesktopSound sound_;
    DesktopImages images_;
    DesktopPasteboard clipboard_;
    // The program's pastes through the clipboard, marked transient.
    TransientPasteboard pastes_{clipboard_};
    DesktopScreens screens_;
    DesktopEventPost post_{simulated_};
    DesktopWorkspace workspace_{simulated_.workspace};
    std::unique_ptr<QSocketNotifier> quitOnSignals_;
    // The X11 keys, when the desktop is X11.
    std::unique_ptr<X11Session> x11_;
    std::unique_ptr<X11HotKeys> x11HotKeys_;
    std::unique_ptr<X11EventTaps> x11Taps_;
    std::unique_ptr<X11EventPost> x11Post_;
    std::unique_ptr<X11Workspace> x11Workspace_;
    std::unique_ptr<X11KeyMappingTool> x11Tools_;
    std::unique_ptr<X11KeyboardLayout> x11Layout_;
    // The key connection's reader: GLib's, else the toolkit's notifier; x11Queue_ holds the
    // connection to the loop's sleep.
    std::unique_ptr<GlibFdWatch> x11Watch_;
    std::unique_ptr<QSocketNotifier> x11Events_;
    std::unique_ptr<QObject> x11Queue_;
    // The toolkit's connection spared the keymap copies that change nothing.
    std::unique_ptr<X11QtKeymapNotices> x11QtNotices_;
    std::unique_ptr<X11Windows> x11Windows_;
    std::unique_ptr<X11Screens> x11Screens_;
    std::unique_ptr<X11OwnWindows> x11Own_;
    std::unique_ptr<X11TestWindows> x11TestWindows_;
    // The pointer over every application, and clicks into them.
    std::unique_ptr<X11Pointer> x11Pointer_;
    std::unique_ptr<X11PointerTaps> x11PointerTaps_;
    std::unique_ptr<X11PointerPost> x11PointerPost_;
    std::unique_ptr<QSocketNotifier> x11PointerEvents_;
    std::unique_ptr<X11ScreenCapture> x11Capture_;
    // "画面から切り取る…" over the real screen.
    std::unique_ptr<X11RegionTool> x11Region_;
    std::unique_ptr<QSocketNotifier> x11WindowEvents_;
    std::unique_ptr<OwnKeyFilter> keyFilter_;
    Platform platform_;
    // After the simulated desktop, whose own-window list it fills.
    std::unique_ptr<OwnWindowMirror> mirror_;
};

} // namespace varnok::platform
