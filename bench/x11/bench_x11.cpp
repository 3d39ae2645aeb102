// The end-to-end latency of a remapped key under Xvfb: the user's key (XTEST, on a connection of
// its own) → the server → the raw event → the key tap → the posted key → the server, until a
// listener sees the posted key's raw event. Starts its own Xvfb and ends it by its process id.

#include "app/Core.h"
#include "base/VirtualClock.h"
#include "keyboard/RegistrationPlan.h"
#include "platform/KeyCodes.h"
#include "platform/desktop/X11Desktop.h"
#include "platform/virtual/VirtualPlatform.h"
#include "remap/RemapRule.h"

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include <csignal>
#include <poll.h>
#include <cstdlib>
#include <filesystem>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace varnok;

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
        platform::VirtualPlatform virt(clock, root);
        platform::X11HotKeys hotKeys(*session);
        platform::X11EventTaps taps(*session, virt.desktop);
        platform::X11EventPost post(*session, virt.desktop);
        platform::Platform p = virt.platform;
        p.hotKeys = &hotKeys;
        p.eventTaps = &taps;
        p.eventPost = &post;
        Core core(p, Core::Options{});
        Engines& e = core.engines();
        RemapRule rule;
        rule.fromCode = static_cast<std::uint32_t>(KeyCode::a);
        rule.target.kind = RemapTargetKind::key;
        rule.target.key = KeyCombo{static_cast<std::uint32_t>(KeyCode::b), 0};
        carryOut(planRegistration({rule}, {}, KeyConditions::from(e.switches, false, false, true, std::nullopt)), e.hotKeys,
                 e.keyTap, &e.caps);
        session->sync();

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

} // namespace

BENCHMARK_MAIN();
