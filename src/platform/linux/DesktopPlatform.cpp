#include "platform/linux/DesktopPlatform.h"
#include "platform/qt/QtHost.h"

#include "platform/QuitSignal.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <QWindow>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/socket.h>
#include <unistd.h>

namespace varnok::platform {

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int) {
    quitSignalled.store(true, std::memory_order_relaxed);
    const char c = 1;
    [[maybe_unused]] auto n = ::write(signalPipe[1], &c, 1);
}

// SIGTERM and SIGINT quit through the event loop, so the program cleans up as on a menu quit.
std::unique_ptr<QSocketNotifier> quitOnSignals() {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return nullptr;
    auto notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(), [] {
        char c = 0;
        [[maybe_unused]] auto n = ::read(signalPipe[0], &c, 1);
        QCoreApplication::quit();
    });
    struct sigaction sa{};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    return notifier;
}

// The XKB model and layout: the session's own defaults, else the system's keyboard configuration.
std::pair<std::string, std::string> xkbNames(const Environment& env) {
    std::string model = env.get("XKB_DEFAULT_MODEL").value_or("");
    std::string layout = env.get("XKB_DEFAULT_LAYOUT").value_or("");
    if (!model.empty() || !layout.empty()) return {model, layout};
    std::ifstream in("/etc/default/keyboard");
    std::string line;
    auto value = [](std::string v) {
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        return v;
    };
    while (std::getline(in, line)) {
        if (line.rfind("XKBMODEL=", 0) == 0) model = value(line.substr(9));
        if (line.rfind("XKBLAYOUT=", 0) == 0) layout = value(line.substr(10));
    }
    return {model, layout};
}

} // namespace

DesktopPlatform::DesktopPlatform(Options options)
    : simulatedOnly_(desktop_.env.get(platformKey) == std::optional<std::string>("virtual")),
      simulated_(scheduler_, desktop_.bundle.identifier().value_or(std::string(kOwnBundleID))),
      tray_(std::move(options.trayIcon)),
      laterStarts_(desktop_.env, desktop_.log, std::move(options.links)),
      sound_({desktop_.bundle.resourcesFolder() / "Sounds", DesktopSound::builtFolder()}),
      quitOnSignals_(quitOnSignals()) {
    desktop_.fill(platform_);
    // One write of the defaults per turn of the event loop, and none left behind on quit.
    desktop_.defaults.coalesceOn(scheduler_);
    if (auto* app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, [] { DesktopUserDefaults::flushAll(); });
    simulated_.historyLimit = VirtualDesktop::kRunningHistoryLimit;
    simulated_.keepsJournal = false;
    simulated_.fill(platform_);
    platform_.macDesktop = false;
    const auto [model, layout] = xkbNames(desktop_.env);
    const std::int64_t keyboardType = QtKeyEvents::keyboardTypeForXkb(model, layout);
    desktop_.keyboardLayout.setLayout(keyboardType == 42 ? VirtualKeyboardLayout::Layout::jis
                                                         : VirtualKeyboardLayout::Layout::us);
    simulated_.keyboardType = keyboardType;
    keyFilter_ = std::make_unique<OwnKeyFilter>([this](Event& e) { return simulated_.ownWindowEvent(e); },
                                                keyboardType);
    keyFilter_->install();
    platform_.scheduler = &scheduler_;
    platform_.dialogs = &dialogs_;
    platform_.laterStarts = &laterStarts_;
    platform_.wake = &wake_;
    platform_.fileWatch = &fileWatch_;
    platform_.images = &images_;
    // Web pages are fetched for real in the simulated run too, as files and defaults are.
    platform_.http = &http_;
    // Both modes: the memory is this very process's either way.
    platform_.memory = &memory_;
    platform_.processes = &processes_;
    // The desktop's colour scheme in both modes, as the look has always followed it.
    platform_.appearance = &appearance_;
    // Both modes, on Qt's own windows: the simulated run's overlays stand on the real desktop too.
    platform_.overlays = &overlays_;
    if (!simulatedOnly_) platform_.reduceMotion = &reduceMotion_;
    if (simulatedOnly_) {
        platform_.statusBar = &simulatedBar_;
        platform_.linkTypes = &simulatedLinks_;
    } else {
        const DesktopIntegration::Folders folders{desktop_.folders().dataHome, desktop_.folders().configHome};
        // An installed program names its install folder's path, which an update keeps.
        const auto installed = desktop_.bundle.installFolder();
        const std::filesystem::path program =
            installed ? *installed / "bin" / "varnok"
                      : std::filesystem::path(QCoreApplication::applicationFilePath().toStdString());
        const std::string name = options.name ? options.name(desktop_.bundle) : std::string("Varnok");
        loginItem_ = std::make_unique<DesktopLoginItem>(folders, program, name);
        std::optional<std::filesystem::path> binFolder;
        if (installed) binFolder = desktop_.folders().home / ".local" / "bin";
        linkTypes_ = std::make_unique<DesktopLinkTypes>(folders, program, name, binFolder, &desktop_.log);
        platform_.statusBar = &tray_;
        platform_.sound = &sound_;
        platform_.loginItem = loginItem_.get();
        platform_.linkTypes = linkTypes_.get();
        platform_.clipboard = &clipboard_;
        platform_.screens = &screens_;
        // The simulated windows, the screen picture and the region tool stand on the real displays,
        // so that a picture cut from the screen has the density of the ones searched.
        followScreens();
        screens_.observeChanges([this] { followScreens(); });
        platform_.eventPost = &post_;
        platform_.workspace = &workspace_;
        platform_.postedKeysReachApps = false;
        // AppleScript runs only on the simulated desktop's own small one.
        platform_.scripts = nullptr;
        // Pages, files and folders open for real; the browser cannot be driven here.
        platform_.browser = &noBrowser_;
        // Keys act on an X11 desktop (the self-test's too, typed into its own window through the
        // server); a pure Wayland session keeps them simulated.
        if (QGuiApplication::platformName() == "xcb") useX11(desktop_.env.get("DISPLAY").value_or(""));
    }
    mirror_ = std::make_unique<OwnWindowMirror>(simulated_.ownWindows);
    // A key typed into a mirrored window is that window's; one typed into a panel (the drawing's
    // layer) is the key window's, which the panel made itself.
    keyFilter_->windowOf = [this](const QObject* receiver) -> std::uint64_t {
        const QWidget* top = nullptr;
        if (receiver && receiver->isWidgetType()) {
            top = static_cast<const QWidget*>(receiver)->window();
        } else if (receiver && receiver->isWindowType()) {
            for (const QWidget* w : QApplication::topLevelWidgets())
                if (w->windowHandle() == receiver) top = w;
        }
        if (const auto id = mirror_->idOf(top)) return *id;
        return simulated_.ownWindows.keyWindow().value_or(0);
    };
}

DesktopPlatform::~DesktopPlatform() { DesktopUserDefaults::flushAll(); }

void DesktopPlatform::endNow(int status) {
    // The toolkit's own teardown hands a clipboard it holds to the desktop's clipboard manager.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (const QClipboard* board = QGuiApplication::clipboard(); board && (board->ownsClipboard() || board->ownsSelection()))
            return;
    // What the destructors would do outside the process, in their order.
    DesktopUserDefaults::flushAll();
    if (x11_) x11_->end();
    processes_.end();
    laterStarts_.end();
    scheduler_.endWorkers();
    std::fflush(nullptr);
    std::_Exit(status);
}

void DesktopPlatform::useX11(const std::string& display) {
    std::string why;
    x11_ = X11Session::open(display, &why);
    if (!x11_) {
        desktop_.log.write("varnok: " + why + ": the keys stay on the simulated desktop");
        return;
    }
    x11_->setKeyboardType(simulated_.keyboardType);
    // A mapping found at start is a crash's leftover only to the copy that stays: a later start
    // that hands over finds the running copy's.
    laterStarts_.onFirst = [this] { x11_->restoreCapsIfLeft(); };
    x11HotKeys_ = std::make_unique<X11HotKeys>(*x11_);
    x11Taps_ = std::make_unique<X11EventTaps>(*x11_, simulated_);
    x11Post_ = std::make_unique<X11EventPost>(*x11_, post_);
    std::vector<std::string> folders{(desktop_.folders().dataHome / "applications").string()};
    const std::string dirs = desktop_.env.get("XDG_DATA_DIRS").value_or("/usr/local/share:/usr/share");
    for (std::size_t at = 0; at <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', at), dirs.size());
        if (end > at) folders.push_back(dirs.substr(at, end - at) + "/applications");
        at = end + 1;
    }
    x11Workspace_ = std::make_unique<X11Workspace>(*x11_, workspace_, std::int32_t(::getpid()), std::move(folders));
    x11Workspace_->later = [this](std::function<void()> job) { scheduler_.post(std::move(job)); };
    x11Workspace_->after = [this](double seconds, std::function<void()> job) { scheduler_.after(seconds, std::move(job)); };
    x11Tools_ = std::make_unique<X11KeyMappingTool>(*x11_, simulated_.tools);
    // The key connection straight from GLib's loop where the toolkit runs on it: the toolkit's
    // notifier and event delivery cost a few µs a key on the way.
    auto* loop = QAbstractEventDispatcher::instance();
    if (loop && loop->inherits("QEventDispatcherGlib")) {
        x11Watch_ = std::make_unique<GlibFdWatch>(x11_->fd(), [this] { x11_->pump(); });
    } else {
        x11Events_ = std::make_unique<QSocketNotifier>(x11_->fd(), QSocketNotifier::Read);
        QObject::connect(x11Events_.get(), &QSocketNotifier::activated, x11Events_.get(), [this] { x11_->pump(); });
    }
    x11_->onQueued = [this] { scheduler_.post([this] { if (x11_) x11_->pump(); }); };
    // Before the loop sleeps, what a reply fetched outside a pump left in libxcb's queue: a key
    // a passive grab froze the keyboard on would wait there, with every key after it.
    if (loop) {
        x11Queue_ = std::make_unique<QObject>();
        QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, x11Queue_.get(), [this] { x11_->pumpQueued(); });
    }
    if (QtHost::windowsAreX11()) {
        auto* qt = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        x11QtNotices_ = std::make_unique<X11QtKeymapNotices>(*x11_, qt ? qt->connection() : nullptr);
    }
    platform_.hotKeys = x11HotKeys_.get();
    platform_.eventTaps = x11Taps_.get();
    platform_.eventPost = x11Post_.get();
    platform_.workspace = x11Workspace_.get();
    platform_.systemTools = x11Tools_.get();
    if (platform_.keyboardLayout) {
        x11Layout_ = std::make_unique<X11KeyboardLayout>(*x11_, *platform_.keyboardLayout);
        platform_.keyboardLayout = x11Layout_.get();
    }
    // Other applications' windows and the monitors, from the window manager and RandR.
    if ((x11Pointer_ = X11Pointer::open(display, &why))) {
        x11PointerTaps_ = std::make_unique<X11PointerTaps>(*x11Taps_, *x11Pointer_);
        x11PointerPost_ = std::make_unique<X11PointerPost>(*x11Post_, *x11Pointer_);
        x11PointerEvents_ = std::make_unique<QSocketNotifier>(x11Pointer_->fd(), QSocketNotifier::Read);
        QObject::connect(x11PointerEvents_.get(), &QSocketNotifier::activated, x11PointerEvents_.get(),
                         [this] { x11Pointer_->pump(); });
        platform_.eventTaps = x11PointerTaps_.get();
        platform_.eventPost = x11PointerPost_.get();
    } else {
        desktop_.log.write("varnok: " + why + ": the pointer stays the simulated desktop's");
    }
    if ((x11Windows_ = X11Windows::open(display, scheduler_, std::int32_t(::getpid())))) {
        x11Screens_ = std::make_unique<X11Screens>(*x11Windows_, [this](Point origin) {
            x11_->setPrimaryOrigin(origin);
            if (x11Pointer_) x11Pointer_->setPrimaryOrigin(origin);
        });
        x11WindowEvents_ = std::make_unique<QSocketNotifier>(x11Windows_->fd(), QSocketNotifier::Read);
        QObject::connect(x11WindowEvents_.get(), &QSocketNotifier::activated, x11WindowEvents_.get(),
                         [this] { x11Windows_->pump(); });
        platform_.axWindows = x11Windows_.get();
        // The test window is a child of the program's own executable, another application's window
        // to the window manager; the live window checks drive it with the real pointer only.
        if (x11Pointer_) {
            x11TestWindows_ = std::make_unique<X11TestWindows>();
            platform_.testWindows = x11TestWindows_.get();
        } else {
            platform_.testWindows = nullptr;
        }
        platform_.screens = x11Screens_.get();
        x11Own_ = std::make_unique<X11OwnWindows>(simulated_.ownWindows, *x11Windows_, std::int32_t(::getpid()));
        platform_.ownWindows = x11Own_.get();
        // Image steps search the real screen.
        x11Capture_ = X11ScreenCapture::open(display, [this] { return x11Screens_->displays(); },
                                             [this] { return x11Windows_->rootOrigin(); });
        if (x11Capture_) {
            platform_.screenCapture = x11Capture_.get();
            // Templates are cut from the real screen too.
            x11Region_ = std::make_unique<X11RegionTool>(*x11Capture_, [this] { return x11Windows_->rootOrigin(); }, *x11Tools_);
            platform_.systemTools = x11Region_.get();
        }
        // A copy's application is the clipboard owner's.
        clipboard_.owner = [this]() -> std::optional<std::int32_t> { return x11Windows_->clipboardOwnerPid(); };
    }
    // The program's pastes go where its posted Ctrl+V reaches: the real clipboard, marked as
    // transient so that no history keeps them.
    platform_.pasteboard = &pastes_;
    platform_.postedKeysReachApps = true;
    platform_.keysActOnDesktop = true;
    desktop_.log.write("varnok: the keys act on the X11 desktop (display " + display + ")");
}

void DesktopPlatform::followScreens() {
    VirtualScreens& simulated = simulated_.screens;
    simulated.list = screens_.displays();
    const auto main = screens_.mainDisplay();
    simulated.mainIndex = 0;
    for (std::size_t i = 0; i < simulated.list.size(); ++i)
        if (main && simulated.list[i].id == main->id) simulated.mainIndex = i;
    simulated.changed();
}

} // namespace varnok::platform
