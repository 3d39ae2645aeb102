// A modifier drag under Xvfb and openbox, end to end: the user's pointer motion (XTEST, on a
// connection of its own) → the server → the program's grab → the drag's queue → the window
// manager's move → the frame on screen, until a listener sees the window manager's frame window
// configured at its new place. Interleaved with it, the move a window key makes (the same position
// write, from the program's main thread) timed to the same event: the floor the drag stands on.
// The argument is the number of other applications' windows on the screen; each reports the
// median and the 90th percentile of 1,000 motions.

#include "base/VirtualClock.h"
#include "platform/KeyCodes.h"
#include "platform/linux/X11Desktop.h"
#include "platform/linux/X11Windows.h"
#include "platform/virtual/VirtualPlatform.h"
#include "support/TempFolder.h"
#include "support/TestXServer.h"
#include "window/Snap.h"
#include "window/SnapPanel.h"
#include "window/WindowDrag.h"

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace {

using namespace varnok;
using Clock = std::chrono::steady_clock;

constexpr int kMotions = 1000;

testing::TestXServer& server() {
    static testing::TestXServer s;
    static const std::string failure = s.start("1440x900x24", XCB_EVENT_MASK_PROPERTY_CHANGE);
    (void)failure;
    return s;
}

// Windows of another application (a process id that is not the program's), mapped and framed.
struct OtherApp {
    explicit OtherApp(const std::string& display, int count) {
        c = xcb_connect(display.c_str(), nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const xcb_atom_t pid = atom("_NET_WM_PID");
        for (int i = 0; i < count; ++i) {
            const xcb_window_t w = xcb_generate_id(c);
            const std::uint32_t values[] = {0x3a9d23, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
            xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root, 0, 0, 300, 200, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                              XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
            const std::uint32_t other = 1;
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, pid, XCB_ATOM_CARDINAL, 32, 1, &other);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, 11, "probe\0Probe");
            xcb_map_window(c, w);
            windows.push_back(w);
        }
        xcb_flush(c);
        // Each is framed when its reparenting comes.
        std::size_t framed = 0;
        while (framed < windows.size() && testing::waitFor(xcb_get_file_descriptor(c)))
            while (auto* ev = xcb_poll_for_event(c)) {
                if ((ev->response_type & 0x7f) == XCB_REPARENT_NOTIFY) ++framed;
                std::free(ev);
            }
    }
    ~OtherApp() { xcb_disconnect(c); }
    xcb_atom_t atom(const char* name) {
        auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : 0;
        std::free(r);
        return a;
    }
    // The window manager's frame around a window: its ancestor just below the root.
    xcb_window_t frameOf(xcb_window_t w) {
        for (;;) {
            auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
            if (!tree) return w;
            const bool top = tree->parent == tree->root;
            const xcb_window_t parent = tree->parent;
            std::free(tree);
            if (top) return w;
            w = parent;
        }
    }
    xcb_connection_t* c = nullptr;
    std::vector<xcb_window_t> windows;
};

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

void BM_DragMotionToFrameOnScreen(benchmark::State& state) {
    auto& x = server();
    if (x.display.empty() || !x.user) {
        state.SkipWithError("no Xvfb with openbox");
        return;
    }
    OtherApp apps(x.display, int(state.range(0)));
    VirtualClock clock;
    testing::TempFolder folder("varnok-drag-bench");
    platform::VirtualPlatform virt(clock, folder.path());
    auto session = platform::X11Session::open(x.display);
    auto windows = platform::X11Windows::open(x.display, clock, ::getpid());
    if (!session || !windows) {
        state.SkipWithError("no X11 session");
        return;
    }
    bool queued = false;
    session->onQueued = [&] { queued = true; };
    platform::X11EventTaps taps(*session, virt.desktop);
    platform::X11Workspace workspace(*session, virt.desktop.workspace, ::getpid(), {});
    platform::X11Screens screens(*windows, [&](platform::Point o) { session->setPrimaryOrigin(o); });
    platform::X11OwnWindows own(virt.desktop.ownWindows, *windows, ::getpid());
    auto snaps = std::make_shared<SnapMemory>(*windows);
    KeptPanel preview, outline;
    WindowDrag drag(WindowDrag::Services{clock, taps, virt.desktop.permissions, *windows, workspace, screens, own, snaps,
                                         preview, outline, {}, {}, "bench.window", 0});
    WindowSettings settings;
    settings.move = true;
    settings.resize = true;
    settings.hover = false;
    drag.configure(settings);
    session->sync();

    // The listener: every frame's configuration.
    xcb_connection_t* listener = xcb_connect(x.display.c_str(), nullptr);
    const std::uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(listener, x.root, XCB_CW_EVENT_MASK, &events);
    testing::roundTrip(listener);

    // The top window, grabbed at its middle.
    const platform::AXElement top{apps.windows.back()};
    windows->perform(top, platform::AXName::raise);
    const platform::Rect start = windows->frame(top).value_or(platform::Rect{});
    const xcb_window_t frame = apps.frameOf(apps.windows.back());
    // ⌃⇧, the move drag's keys.
    const std::uint8_t kSuper = platform::X11Session::placeOf(KeyCode::leftControl);
    const std::uint8_t kShift = platform::X11Session::placeOf(KeyCode::leftShift);
    const int px = int(start.x + start.width / 2), py = int(start.y + start.height / 2);
    auto user = [&](std::uint8_t type, std::uint8_t detail, int atX = 0, int atY = 0) {
        xcb_test_fake_input(x.user, type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? x.root : XCB_NONE,
                            std::int16_t(atX), std::int16_t(atY), 0);
    };
    auto program = [&] {
        session->pump();
        clock.runPending();
        while (queued) {
            queued = false;
            session->pump();
            clock.runPending();
        }
    };
    // Until the listener sees the frame configured somewhere new.
    auto frameMoved = [&]() -> bool {
        const int fds[] = {session->fd(), xcb_get_file_descriptor(listener)};
        for (;;) {
            while (auto* ev = xcb_poll_for_event(listener)) {
                const bool moved = (ev->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY &&
                                   reinterpret_cast<xcb_configure_notify_event_t*>(ev)->window == frame;
                std::free(ev);
                if (moved) return true;
            }
            pollfd p[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
            if (::poll(p, 2, testing::kXDeadlineMs) <= 0) return false;
            if (p[0].revents) program();
        }
    };
    user(XCB_MOTION_NOTIFY, 0, px, py);
    user(XCB_KEY_PRESS, kSuper);
    user(XCB_KEY_PRESS, kShift);
    testing::roundTrip(x.user);
    program();
    user(XCB_BUTTON_PRESS, 1);
    testing::roundTrip(x.user);
    program();
    while (auto* ev = xcb_poll_for_event(listener)) std::free(ev);

    std::vector<double> dragged, floor;
    bool lost = false;
    for (auto _ : state) {
        for (int i = 0; i < kMotions + 20 && !lost; ++i) {
            // The pointer alternates between two places right of the grab; the window key's move
            // puts the window back where it began, so that every move is a change.
            const int to = px + 4 + 4 * (i % 2);
            auto t0 = Clock::now();
            user(XCB_MOTION_NOTIFY, 0, to, py);
            xcb_flush(x.user);
            lost = !frameMoved();
            const double d = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
            t0 = Clock::now();
            windows->setAttribute(top, platform::AXName::position, platform::AXValue{platform::Point{start.x, start.y}});
            lost = lost || !frameMoved();
            const double f = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
            if (i >= 20) {   // the first ones warm the caches
                dragged.push_back(d);
                floor.push_back(f);
            }
        }
        state.SetIterationTime(1e-6 * (dragged.empty() ? 0 : percentile(dragged, 0.5)));
    }
    user(XCB_BUTTON_RELEASE, 1);
    user(XCB_KEY_RELEASE, kShift);
    user(XCB_KEY_RELEASE, kSuper);
    testing::roundTrip(x.user);
    program();
    xcb_disconnect(listener);
    if (lost) {
        state.SkipWithError("a move never reached the screen");
        return;
    }
    state.counters["drag_median_us"] = percentile(dragged, 0.5);
    state.counters["drag_p90_us"] = percentile(dragged, 0.9);
    state.counters["key_median_us"] = percentile(floor, 0.5);
    state.counters["key_p90_us"] = percentile(floor, 0.9);
    state.counters["motions"] = double(dragged.size());
}
BENCHMARK(BM_DragMotionToFrameOnScreen)->Arg(1)->Arg(50)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
