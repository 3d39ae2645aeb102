// The end-to-end latency of a remapped key under Xvfb: the user's key (XTEST, on a connection of
// its own) → the server → the raw event → the key tap → the posted key → the server, until a
// listener sees the posted key's raw event. Starts its own Xvfb and ends it by its process id.
// Beside it, the same key over a recorded stream of the server's events on a stub connection (the
// session's own cost and its allocations per event), the tap's decision alone, and a drag's move
// from the grabbed pointer's motion to the window manager's move request.

#include "app/Core.h"
#include "base/VirtualClock.h"
#include "keyboard/KeyTap.h"
#include "keyboard/KeyTapBench.h"
#include "keyboard/RegistrationPlan.h"
#include "platform/KeyCodes.h"
#include "platform/linux/X11Desktop.h"
#include "platform/linux/X11Windows.h"
#include "platform/virtual/VirtualPlatform.h"
#include "remap/RemapRule.h"
#include "support/Allocations.h"
#include "x11/X11Stub.h"

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include <chrono>
#include <csignal>
#include <poll.h>
#include <cstdlib>
#include <filesystem>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace varnok;

RemapRule aToB() {
    RemapRule rule;
    rule.fromCode = static_cast<std::uint32_t>(KeyCode::a);
    rule.target.kind = RemapTargetKind::key;
    rule.target.key = KeyCombo{static_cast<std::uint32_t>(KeyCode::b), 0};
    return rule;
}

struct Xvfb {
    Xvfb() {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            const std::string fd = std::to_string(ready[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(ready[1]);
        char ch = 0;
        while (::read(ready[0], &ch, 1) == 1 && ch != '\n') display += ch;
        ::close(ready[0]);
        display = ":" + display;
    }
    ~Xvfb() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
    pid_t pid = 0;
    std::string display;
};

void roundTrip(xcb_connection_t* c) { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

// The production core over the session's keys and the simulated rest, with a → b registered.
struct RemappingProgram {
    RemappingProgram(platform::X11Session& session, VirtualClock& clock, const std::filesystem::path& root)
        : virt(clock, root), hotKeys(session), taps(session, virt.desktop), post(session, virt.desktop),
          core(withX11Keys(), Core::Options{}) {
        Engines& e = core.engines();
        carryOut(planRegistration({aToB()}, {}, KeyConditions::from(e.switches, false, false, true, std::nullopt)),
                 e.hotKeys, e.keyTap, &e.caps);
        session.sync();
    }
    platform::Platform withX11Keys() {
        platform::Platform p = virt.platform;
        p.hotKeys = &hotKeys;
        p.eventTaps = &taps;
        p.eventPost = &post;
        return p;
    }
    platform::VirtualPlatform virt;
    platform::X11HotKeys hotKeys;
    platform::X11EventTaps taps;
    platform::X11EventPost post;
    Core core;
};

void BM_RemappedKeyEndToEnd(benchmark::State& state) {
    Xvfb server;
    VirtualClock clock;
    const auto root = std::filesystem::temp_directory_path() / ("varnok-bench-x11-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    {
        auto session = platform::X11Session::open(server.display);
        if (!session) {
            state.SkipWithError("no Xvfb");
            return;
        }
        RemappingProgram program(*session, clock, root);

        // The user's keyboard, and a listener of every key the server makes.
        xcb_connection_t* user = xcb_connect(server.display.c_str(), nullptr);
        xcb_connection_t* listener = xcb_connect(server.display.c_str(), nullptr);
        const xcb_window_t rootWindow = xcb_setup_roots_iterator(xcb_get_setup(listener)).data->root;
        struct {
            xcb_input_event_mask_t head;
            std::uint32_t mask;
        } raw{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE};
        std::free(xcb_input_xi_query_version_reply(listener, xcb_input_xi_query_version(listener, 2, 2), nullptr));
        xcb_input_xi_select_events(listener, rootWindow, 1, &raw.head);
        roundTrip(listener);
        const std::uint8_t a = platform::X11Session::placeOf(KeyCode::a);
        const std::uint8_t b = platform::X11Session::placeOf(KeyCode::b);
        const int fd = session->fd();
        // Waits on the listener for the posted b, pumping the program whenever its connection is readable.
        auto waitFor = [&](bool down) {
            for (;;) {
                while (auto* ev = xcb_poll_for_event(listener)) {
                    const auto* r = reinterpret_cast<xcb_input_raw_key_press_event_t*>(ev);
                    const bool match = (ev->response_type & 0x7f) == XCB_GE_GENERIC && r->detail == b &&
                                       (r->event_type == XCB_INPUT_RAW_KEY_PRESS) == down;
                    std::free(ev);
                    if (match) return;
                }
                session->pump();
                pollfd fds[2] = {{fd, POLLIN, 0}, {xcb_get_file_descriptor(listener), POLLIN, 0}};
                if (::poll(fds, 2, 5000) <= 0) return;
            }
        };
        for (auto _ : state) {
            xcb_test_fake_input(user, XCB_KEY_PRESS, a, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            xcb_flush(user);
            waitFor(true);
            xcb_test_fake_input(user, XCB_KEY_RELEASE, a, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            xcb_flush(user);
            waitFor(false);
        }
        state.counters["per key (down and up)"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        xcb_disconnect(user);
        xcb_disconnect(listener);
    }
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_RemappedKeyEndToEnd)->UseRealTime()->Unit(benchmark::kMicrosecond)->Iterations(500);

using BenchClock = std::chrono::steady_clock;
double since(BenchClock::time_point t0) { return std::chrono::duration<double>(BenchClock::now() - t0).count(); }

// a → b over the stream the server sends for it: a's raw down and its grab's core press, the
// posted b coming back, a's raw up and b's. The session reads them from its connection, the tap
// decides, the posts go out as requests the stub swallows. The argument is the keys whose streams
// arrive together, read at once: 1 as a user types, more as a burst that the session is late for.
// The time is the session's alone (its read, the tap, its write); the stub's writing of the events
// and its reading of the requests stay outside.
void BM_RemappedKeyOnStub(benchmark::State& state) {
    x11bench::X11Stub stub;
    auto session = platform::X11Session::openStub(stub.sessionFd());
    if (!session) {
        state.SkipWithError("the stub connection failed");
        return;
    }
    VirtualClock clock;
    const auto root = std::filesystem::temp_directory_path() / ("varnok-bench-x11s-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    {
        RemappingProgram program(*session, clock, root);
        const std::uint8_t a = platform::X11Session::placeOf(KeyCode::a);
        const std::uint8_t b = platform::X11Session::placeOf(KeyCode::b);
        std::uint32_t time = 1;
        auto raw = [&](std::uint16_t type, std::uint8_t code) {
            xcb_input_raw_key_press_event_t r{};
            r.response_type = XCB_GE_GENERIC;
            r.extension = x11bench::X11Stub::inputOpcode;
            r.event_type = type;
            r.deviceid = 3;
            r.sourceid = 3;
            r.time = time++;
            r.detail = code;
            stub.send(r);
        };
        auto press = [&](std::uint8_t code) {
            xcb_key_press_event_t k{};
            k.response_type = XCB_KEY_PRESS;
            k.detail = code;
            k.time = time;
            k.root = 1;
            k.event = 1;
            k.same_screen = 1;
            stub.send(k);
        };
        const int together = int(state.range(0));
        auto keys = [&] {
            stub.serveWaiting();
            for (int i = 0; i < together; ++i) {
                raw(XCB_INPUT_RAW_KEY_PRESS, a);
                press(a);
                raw(XCB_INPUT_RAW_KEY_PRESS, b);
                raw(XCB_INPUT_RAW_KEY_RELEASE, a);
                raw(XCB_INPUT_RAW_KEY_RELEASE, b);
            }
            stub.flush();
            const auto t0 = BenchClock::now();
            session->pump();
            return since(t0);
        };
        stub.hold();
        // The queues reach their size first.
        for (int i = 0; i < 100; ++i) keys();
        const long before = varnok::bench::allocations();
        const long mallocsBefore = varnok::bench::mallocs();
        for (auto _ : state) state.SetIterationTime(keys());
        const double events = double(state.iterations()) * 2.0 * together;
        state.counters["allocs/event"] = double(varnok::bench::allocations() - before) / events;
        state.counters["mallocs/event"] = double(varnok::bench::mallocs() - mallocsBefore) / events;
        state.SetItemsProcessed(std::int64_t(events));
        stub.serve();
    }
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_RemappedKeyOnStub)->Arg(1)->Arg(16)->UseManualTime()->Unit(benchmark::kMicrosecond);

using bench::NullEvents;

// The tap's own decision for the same key, for the ratio.
void BM_RemappedKeyTapAlone(benchmark::State& state) {
    VirtualClock clock;
    NullEvents events;
    platform::Platform p;
    p.scheduler = &clock;
    p.eventTaps = &events;
    p.eventPost = &events;
    KeyTap tap(p);
    tap.configure({}, {}, {aToB()});
    platform::Event down, up;
    down.type = platform::EventType::keyDown;
    down.keyCode = KeyCode::a;
    up.type = platform::EventType::keyUp;
    up.keyCode = KeyCode::a;
    const long before = varnok::bench::allocations();
    for (auto _ : state) {
        platform::Event d = down, u = up;
        benchmark::DoNotOptimize(tap.handle(d));
        benchmark::DoNotOptimize(tap.handle(u));
    }
    benchmark::DoNotOptimize(events.posted);
    state.counters["allocs/event"] = double(varnok::bench::allocations() - before) / (double(state.iterations()) * 2.0);
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_RemappedKeyTapAlone)->Unit(benchmark::kMicrosecond);

// A drag's move on the X11 path: the grabbed pointer's motion event read from the session's
// connection, the session's tap, and the move request the windows' connection sends for it. The
// tap's callback does what the drag's queue does with a move of a window (its new origin, one
// position write); each connection's other end is a stub.
void BM_DragMoveOnStub(benchmark::State& state) {
    x11bench::X11Stub sessionEnd, windowsEnd;
    VirtualClock clock;
    auto session = platform::X11Session::openStub(sessionEnd.sessionFd());
    auto windows = platform::X11Windows::openStub(windowsEnd.sessionFd(), clock);
    if (!session || !windows) {
        state.SkipWithError("the stub connection failed");
        return;
    }
    const auto root = std::filesystem::temp_directory_path() / ("varnok-bench-x11d-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    {
        platform::VirtualPlatform virt(clock, root);
        platform::X11EventTaps taps(*session, virt.desktop);
        constexpr std::uint32_t window = 0x00600001;
        windows->assumeWindow(window, 4242);
        using platform::EventType;
        using platform::eventMaskBit;
        const std::uint64_t mask = eventMaskBit(EventType::leftMouseDown) | eventMaskBit(EventType::leftMouseDragged) |
                                   eventMaskBit(EventType::leftMouseUp);
        platform::Point grabbedAt;
        const platform::Point origin{100, 100};
        long moves = 0;
        auto tap = taps.createSessionTap(mask, true, false, [&](platform::Event& e) {
            if (e.type == EventType::leftMouseDown) {
                grabbedAt = e.location;
                return false;
            }
            if (e.type == EventType::leftMouseDragged) {
                windows->setPosition(platform::AXElement{window},
                                     {origin.x + e.location.x - grabbedAt.x, origin.y + e.location.y - grabbedAt.y});
                ++moves;
            }
            return false;
        });
        tap->setEnabled(true);
        tap->takeClicks({platform::EventFlags::control | platform::EventFlags::shift});
        session->sync();
        constexpr std::uint16_t held = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;
        std::uint32_t time = 1;
        xcb_button_press_event_t press{};
        press.response_type = XCB_BUTTON_PRESS;
        press.detail = XCB_BUTTON_INDEX_1;
        press.time = time++;
        press.root = 1;
        press.event = 1;
        press.root_x = 300;
        press.root_y = 200;
        press.state = held;
        press.same_screen = 1;
        sessionEnd.send(press);
        sessionEnd.flush();
        session->pump();
        std::int16_t step = 0;
        auto move = [&] {
            xcb_motion_notify_event_t m{};
            m.response_type = XCB_MOTION_NOTIFY;
            m.time = time++;
            m.root = 1;
            m.event = 1;
            step = std::int16_t((step + 1) % 200);
            m.root_x = std::int16_t(300 + step);
            m.root_y = std::int16_t(200 + step / 2);
            m.state = held | XCB_BUTTON_MASK_1;
            m.same_screen = 1;
            sessionEnd.serveWaiting();
            windowsEnd.serveWaiting();
            sessionEnd.send(m);
            sessionEnd.flush();
            const auto t0 = BenchClock::now();
            session->pump();
            return since(t0);
        };
        sessionEnd.hold();
        windowsEnd.hold();
        for (int i = 0; i < 100; ++i) move();
        const long before = varnok::bench::allocations();
        const long mallocsBefore = varnok::bench::mallocs();
        const long movesBefore = moves;
        for (auto _ : state) state.SetIterationTime(move());
        state.counters["allocs/move"] = double(varnok::bench::allocations() - before) / double(state.iterations());
        state.counters["mallocs/move"] = double(varnok::bench::mallocs() - mallocsBefore) / double(state.iterations());
        sessionEnd.serve();
        windowsEnd.serve();
        if (moves - movesBefore != long(state.iterations())) state.SkipWithError("a move did not reach the tap");
        state.SetItemsProcessed(state.iterations());
    }
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_DragMoveOnStub)->UseManualTime()->Unit(benchmark::kMicrosecond);

// What the stubbed paths cannot do without, for the floor beside them: the session's one read of
// the events that came (the argument's bytes: 160 a key, 32 a move) and libxcb's flush of the
// requests it made (a poll of the socket, then one writev), over socket pairs as the stub's.
void BM_SystemCallFloor(benchmark::State& state) {
    int in[2], out[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, in) != 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, out) != 0) {
        state.SkipWithError("no socket pair");
        return;
    }
    const std::size_t bytes = std::size_t(state.range(0));
    char events[4096] = {}, requests[64] = {}, sink[4096];
    for (auto _ : state) {
        if (::write(in[1], events, bytes) != ssize_t(bytes)) break;
        const auto t0 = BenchClock::now();
        benchmark::DoNotOptimize(::recv(in[0], sink, sizeof sink, 0));
        pollfd p{out[0], POLLIN | POLLOUT, 0};
        benchmark::DoNotOptimize(::poll(&p, 1, -1));
        iovec v{requests, 44};
        benchmark::DoNotOptimize(::writev(out[0], &v, 1));
        state.SetIterationTime(since(t0));
        benchmark::DoNotOptimize(::recv(out[1], sink, sizeof sink, MSG_DONTWAIT));
    }
    for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
}
BENCHMARK(BM_SystemCallFloor)->Arg(32)->Arg(160)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
