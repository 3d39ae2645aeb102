#pragma once
// A real X desktop for the tests: an Xvfb of its own on a free display (it names the display once
// it listens) with openbox, both ended by their process ids, and the one QApplication of the run on
// that display through Qt's xcb platform, whatever QT_QPA_PLATFORM and DISPLAY say. The test sees
// the server through a connection of its own: it reads what the window manager made of each
// window and asks the manager what a user's clicks and keys would.
//
// Every wait is on the server: a round trip, or an X event on either connection (and once, the
// line openbox's start-up command writes when its start is over). The deadline only ends a test
// that would hang. (The X11 key tests keep a fixture of the same shape: the two can share one.)

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace varnok::desktoptest {

constexpr int kDeadlineMs = 20000;

// Starts a program; its output goes nowhere; keep: one descriptor left open under its number.
inline pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int keep = -1) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    // Ended with the tests even when they end before their tear-down (a crash, an abort).
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keep) ::close(fd);
    for (const auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

inline void end(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    pid = 0;
}

inline void roundTrip(xcb_connection_t* c) { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

// _MOTIF_WM_HINTS: what the window asks the manager to offer (flags, functions, decorations).
inline constexpr std::uint32_t kMwmFunctions = 1, kMwmDecorations = 2;
inline constexpr std::uint32_t kFuncAll = 1, kFuncMinimize = 8, kFuncMaximize = 16;
inline constexpr std::uint32_t kDecorAll = 1, kDecorMinimize = 32, kDecorMaximize = 64;

// ICCCM WM_STATE values.
enum class WmState : std::uint32_t { withdrawn = 0, normal = 1, iconic = 3 };

// Xvfb, openbox and the application, once for the whole run.
class XDesktop : public ::testing::Environment {
public:
    static XDesktop& get() { return *instance; }
    static inline XDesktop* instance = nullptr;

    void SetUp() override {
        instance = this;
        int ready[2];
        if (::pipe(ready) != 0) return fail("no pipe");
        xvfb_ = spawn({"Xvfb", "-displayfd", std::to_string(ready[1]), "-nolisten", "tcp", "-screen", "0", "1600x1000x24"},
                      {}, ready[1]);
        ::close(ready[1]);
        std::string number;
        char ch = 0;
        while (::read(ready[0], &ch, 1) == 1 && ch != '\n') number += ch;
        ::close(ready[0]);
        if (number.empty()) return fail("Xvfb named no display (is it installed?)");
        display = ":" + number;
        user = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(user)) return fail("no connection to Xvfb on " + display);
        root = xcb_setup_roots_iterator(xcb_get_setup(user)).data->root;
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(user, root, XCB_CW_EVENT_MASK, &events);
        // The window manager names itself on the root window early in its start, and what is mapped
        // or asked of it from then until its start is over is lost. It runs its start-up command once
        // it is over: that command writes a line into a pipe of this process.
        int started[2];
        if (::pipe(started) != 0) return fail("no pipe");
        const std::string line = "sh -c 'echo up > /proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(started[1]) + "'";
        wm_ = spawn({"openbox", "--sm-disable", "--startup", line}, {"DISPLAY=" + display});
        pollfd p{started[0], POLLIN, 0};
        const bool over = ::poll(&p, 1, kDeadlineMs) == 1 && ::read(started[0], &ch, 1) == 1;
        ::close(started[0]);
        ::close(started[1]);
        if (!over) return fail("openbox did not start (is it installed?)");
        while (auto* ev = xcb_poll_for_event(user)) std::free(ev);
        if (!probeManager()) return fail("openbox did not frame a window");
        // The application on this server alone: Qt's xcb platform, told the display on its command line.
        static std::string displayArg;
        displayArg = display;
        static char name[] = "desktop_tests", platformFlag[] = "-platform", xcb[] = "xcb", displayFlag[] = "-display";
        static char* argv[] = {name, platformFlag, xcb, displayFlag, displayArg.data(), nullptr};
        static int argc = 5;
        app_ = new QApplication(argc, argv);   // kept for the process, as the other test executables keep theirs
        if (QGuiApplication::platformName() != "xcb") return fail("Qt is on " + QGuiApplication::platformName().toStdString() + ", not xcb");
        wake_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(user), QSocketNotifier::Read);
        up = true;
    }
    void TearDown() override {
        wake_.reset();
        if (user) xcb_disconnect(user);
        user = nullptr;
        end(wm_);
        end(xvfb_);
    }

    // Whether the manager frames a window mapped now: a probe of the test's own, mapped until the
    // manager has reparented it into its frame (an event), then destroyed.
    bool probeManager() {
        const xcb_window_t probe = xcb_generate_id(user);
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_create_window(user, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        xcb_map_window(user, probe);
        xcb_flush(user);
        bool framed = false;
        while (!framed) {
            pollfd p{xcb_get_file_descriptor(user), POLLIN, 0};
            if (::poll(&p, 1, kDeadlineMs) != 1) break;
            while (auto* ev = xcb_poll_for_event(user)) {
                if ((ev->response_type & 0x7f) == XCB_REPARENT_NOTIFY) framed = true;
                std::free(ev);
            }
        }
        xcb_destroy_window(user, probe);
        roundTrip(user);
        while (auto* ev = xcb_poll_for_event(user)) std::free(ev);
        return framed;
    }

    xcb_atom_t atom(const char* name) {
        auto* r = xcb_intern_atom_reply(user, xcb_intern_atom(user, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : 0;
        std::free(r);
        return a;
    }
    bool hasProperty(xcb_window_t w, xcb_atom_t a) {
        auto* r = xcb_get_property_reply(user, xcb_get_property(user, 0, w, a, XCB_ATOM_ANY, 0, 1), nullptr);
        const bool has = r && r->type != XCB_NONE;
        std::free(r);
        return has;
    }
    // A property's 32-bit items (atoms, windows, cardinals); empty when it is not set.
    std::vector<std::uint32_t> property32(xcb_window_t w, const char* name) {
        std::vector<std::uint32_t> out;
        auto* r = xcb_get_property_reply(user, xcb_get_property(user, 0, w, atom(name), XCB_ATOM_ANY, 0, 1024), nullptr);
        if (r && r->format == 32) {
            const auto* items = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
            out.assign(items, items + xcb_get_property_value_length(r) / 4);
        }
        std::free(r);
        return out;
    }
    std::string propertyText(xcb_window_t w, const char* name) {
        std::string out;
        auto* r = xcb_get_property_reply(user, xcb_get_property(user, 0, w, atom(name), XCB_ATOM_ANY, 0, 4096), nullptr);
        if (r && r->format == 8)
            out.assign(static_cast<const char*>(xcb_get_property_value(r)), std::size_t(xcb_get_property_value_length(r)));
        std::free(r);
        return out;
    }
    bool hasAtom(xcb_window_t w, const char* property, const char* value) {
        const xcb_atom_t a = atom(value);
        for (std::uint32_t item : property32(w, property))
            if (item == a) return true;
        return false;
    }
    // What the window asks the manager to offer (_MOTIF_WM_HINTS): its functions and buttons leave
    // out minimising and maximising.
    void expectAsksNoMinimiseOrMaximise(xcb_window_t w) {
        const auto mwm = property32(w, "_MOTIF_WM_HINTS");
        ASSERT_GE(mwm.size(), 3u);
        ASSERT_TRUE(mwm[0] & kMwmFunctions);
        EXPECT_FALSE(mwm[1] & (kFuncAll | kFuncMinimize | kFuncMaximize)) << std::hex << mwm[1];
        if (mwm[0] & kMwmDecorations) {
            EXPECT_FALSE(mwm[2] & (kDecorAll | kDecorMinimize | kDecorMaximize)) << std::hex << mwm[2];
        }
    }
    std::optional<WmState> wmState(xcb_window_t w) {
        const auto items = property32(w, "WM_STATE");
        if (items.empty()) return std::nullopt;
        return static_cast<WmState>(items.front());
    }
    bool viewable(xcb_window_t w) {
        auto* r = xcb_get_window_attributes_reply(user, xcb_get_window_attributes(user, w), nullptr);
        const bool on = r && r->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(r);
        return on;
    }
    // The window's rectangle on the screen, frame left out.
    std::optional<QRect> rectOnScreen(xcb_window_t w) {
        auto* g = xcb_get_geometry_reply(user, xcb_get_geometry(user, w), nullptr);
        if (!g) return std::nullopt;
        auto* t = xcb_translate_coordinates_reply(user, xcb_translate_coordinates(user, w, root, 0, 0), nullptr);
        std::optional<QRect> out;
        if (t) out = QRect(t->dst_x, t->dst_y, g->width, g->height);
        std::free(t);
        std::free(g);
        return out;
    }
    xcb_window_t activeWindow() {
        const auto items = property32(root, "_NET_ACTIVE_WINDOW");
        return items.empty() ? 0 : items.front();
    }

    // What a pager, a task bar or a title bar button asks of the window manager.
    void askManager(xcb_window_t w, const char* message, std::vector<std::uint32_t> data) {
        xcb_client_message_event_t ev{};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = w;
        ev.type = atom(message);
        for (std::size_t i = 0; i < data.size() && i < 5; ++i) ev.data.data32[i] = data[i];
        xcb_send_event(user, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&ev));
        roundTrip(user);
    }
    // The title bar's close: the manager asks the window to close itself (WM_DELETE_WINDOW).
    void closeByManager(xcb_window_t w) { askManager(w, "_NET_CLOSE_WINDOW", {XCB_CURRENT_TIME, 2}); }
    // The title bar's minimise, as ICCCM puts it.
    void minimiseByManager(xcb_window_t w) { askManager(w, "WM_CHANGE_STATE", {std::uint32_t(WmState::iconic)}); }
    void activateByManager(xcb_window_t w) { askManager(w, "_NET_ACTIVE_WINDOW", {2, XCB_CURRENT_TIME, 0}); }

    // The user's hands: an X key code pressed and released, done by the server when this returns.
    void tap(std::uint8_t code) {
        xcb_test_fake_input(user, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(user, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        roundTrip(user);
    }
    // The key code of a key symbol on the server's keyboard (Escape 0xff1b, Return 0xff0d).
    std::uint8_t keyCode(std::uint32_t keysym) {
        const xcb_setup_t* setup = xcb_get_setup(user);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        auto* r = xcb_get_keyboard_mapping_reply(user, xcb_get_keyboard_mapping(user, setup->min_keycode, std::uint8_t(count)),
                                                 nullptr);
        std::uint8_t code = 0;
        if (r) {
            const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r);
            for (int i = 0; i < count && !code; ++i)
                for (int k = 0; k < r->keysyms_per_keycode; ++k)
                    if (syms[i * r->keysyms_per_keycode + k] == keysym) code = std::uint8_t(setup->min_keycode + i);
        }
        std::free(r);
        return code;
    }

    // Hears the changes of a window's properties, state and mapping.
    void watch(xcb_window_t w) {
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(user, w, XCB_CW_EVENT_MASK, &events);
        roundTrip(user);
    }

    // Runs the application until done holds: each turn waits for an event of the application or of
    // the test's connection, then asks again. False when the deadline passes first. seen, when
    // given, gets every event of the test's connection.
    bool until(const std::function<bool()>& done, const std::function<void(const xcb_generic_event_t&)>& seen = {}) {
        bool late = false;
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, [&late] { late = true; });
        deadline.start(kDeadlineMs);
        const auto drain = [this, &seen] {
            bool any = false;
            xcb_flush(user);
            while (xcb_generic_event_t* ev = xcb_poll_for_event(user)) {
                any = true;
                if (seen) seen(*ev);
                std::free(ev);
            }
            return any;
        };
        for (;;) {
            drain();
            if (done()) return true;
            // Asking may have read events off the connection: look at them before waiting.
            if (drain()) continue;
            if (late) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
    }

    std::string display;
    std::string failure;   // why the desktop is not up
    xcb_connection_t* user = nullptr;
    xcb_window_t root = 0;
    bool up = false;

private:
    void fail(std::string why) { failure = std::move(why); }

    pid_t xvfb_ = 0;
    pid_t wm_ = 0;
    QApplication* app_ = nullptr;
    std::unique_ptr<QSocketNotifier> wake_;
};

// A test of the desktop: skipped, with the reason, where no X server could be started.
class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!XDesktop::instance || !XDesktop::get().up) GTEST_FAIL() << "no desktop: " << (XDesktop::instance ? XDesktop::get().failure : "");
    }
    XDesktop& x() { return XDesktop::get(); }
    static xcb_window_t id(const QWidget& w) { return static_cast<xcb_window_t>(w.winId()); }
};

} // namespace varnok::desktoptest
