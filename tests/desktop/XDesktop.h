#pragma once
// A real X desktop for the tests: the test X server with openbox, and the one QApplication of the run on
// that display through Qt's xcb platform, whatever QT_QPA_PLATFORM and DISPLAY say. The test sees
// the server through a connection of its own: it reads what the window manager made of each
// window and asks the manager what a user's clicks and keys would.
//
// Every wait is on the server: a round trip, or an X event on either connection (and once, the
// line openbox's start-up command writes when its start is over). The deadline only ends a test
// that would hang.

#include "support/TestXServer.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <vector>

namespace varnok::desktoptest {

constexpr int kDeadlineMs = testing::kXDeadlineMs;
using testing::roundTrip;

// _MOTIF_WM_HINTS: what the window asks the manager to offer (flags, functions, decorations).
inline constexpr std::uint32_t kMwmFunctions = 1, kMwmDecorations = 2;
inline constexpr std::uint32_t kFuncAll = 1, kFuncMinimize = 8, kFuncMaximize = 16;
inline constexpr std::uint32_t kDecorAll = 1, kDecorMinimize = 32, kDecorMaximize = 64;

// ICCCM WM_STATE values.
enum class WmState : std::uint32_t { withdrawn = 0, normal = 1, iconic = 3 };

// Xvfb, openbox and the application, once for the whole run.
class XDesktop : public ::testing::Environment, public testing::TestXServer {
public:
    static XDesktop& get() { return *instance; }
    static inline XDesktop* instance = nullptr;

    void SetUp() override {
        instance = this;
        if (auto why = start("1600x1000x24", XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
            !why.empty())
            return fail(why);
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
        stop();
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

    std::string failure;   // why the desktop is not up
    bool up = false;

private:
    void fail(std::string why) { failure = std::move(why); }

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
