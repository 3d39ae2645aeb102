#pragma once
// A real X server for the tests: an Xvfb of its own on a free display (it names the display once
// it listens) with openbox, both ended by their process ids, and a connection of the test's own.
//
// Every wait is on the server: a round trip, an X event, or the line openbox's start-up command
// writes when its start is over. The deadline only ends a test that would hang.

#include <xcb/xcb.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace varnok::testing {

constexpr int kXDeadlineMs = 20000;

// Starts a program with extra environment; in, out: its stdin and stdout (-1: /dev/null), and one
// more descriptor kept open under its own number. Its errors go nowhere.
inline pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int in = -1,
                   int out = -1, int keep = -1) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    // Ended with the tests even when they end before their tear-down (a crash, an abort).
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(in >= 0 ? in : null, 0);
    ::dup2(out >= 0 ? out : null, 1);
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

inline bool waitFor(int fd, int ms = kXDeadlineMs) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) == 1;
}

class TestXServer {
public:
    ~TestXServer() { stop(); }

    // Xvfb with one screen of this size ("800x600x24"), the root window's events for the test's
    // connection, and openbox framing windows. Empty when all is up, else why not.
    std::string start(const std::string& screen, std::uint32_t rootEvents) {
        int ready[2];
        if (::pipe(ready) != 0) return "no pipe";
        xvfb_ = spawn({"Xvfb", "-displayfd", std::to_string(ready[1]), "-nolisten", "tcp", "-screen", "0", screen}, {},
                      -1, -1, ready[1]);
        ::close(ready[1]);
        std::string number;
        char ch = 0;
        while (::read(ready[0], &ch, 1) == 1 && ch != '\n') number += ch;
        ::close(ready[0]);
        if (number.empty()) return "Xvfb named no display (is it installed?)";
        display = ":" + number;
        user = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(user)) return "no connection to Xvfb on " + display;
        root = xcb_setup_roots_iterator(xcb_get_setup(user)).data->root;
        xcb_change_window_attributes(user, root, XCB_CW_EVENT_MASK, &rootEvents);
        // The window manager names itself on the root window early in its start, and what is mapped
        // or asked of it from then until its start is over is lost. It runs its start-up command once
        // it is over: that command writes a line into a pipe of this process.
        int started[2];
        if (::pipe(started) != 0) return "no pipe";
        const std::string line =
            "sh -c 'echo up > /proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(started[1]) + "'";
        wm_ = spawn({"openbox", "--sm-disable", "--startup", line}, {"DISPLAY=" + display});
        const bool over = waitFor(started[0]) && ::read(started[0], &ch, 1) == 1;
        ::close(started[0]);
        ::close(started[1]);
        if (!over) return "openbox did not start (is it installed?)";
        while (auto* ev = xcb_poll_for_event(user)) std::free(ev);
        if (!managerFrames()) return "openbox did not frame a window";
        return {};
    }

    void stop() {
        if (user) xcb_disconnect(user);
        user = nullptr;
        end(wm_);
        end(xvfb_);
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

    std::string display;
    xcb_connection_t* user = nullptr;
    xcb_window_t root = 0;

private:
    // Whether the manager frames a window mapped now: a probe of the test's own, mapped until the
    // manager has reparented it into its frame (an event), then destroyed.
    bool managerFrames() {
        const xcb_window_t probe = xcb_generate_id(user);
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_create_window(user, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        xcb_map_window(user, probe);
        xcb_flush(user);
        bool framed = false;
        while (!framed && waitFor(xcb_get_file_descriptor(user)))
            while (auto* ev = xcb_poll_for_event(user)) {
                if ((ev->response_type & 0x7f) == XCB_REPARENT_NOTIFY) framed = true;
                std::free(ev);
            }
        xcb_destroy_window(user, probe);
        roundTrip(user);
        while (auto* ev = xcb_poll_for_event(user)) std::free(ev);
        return framed;
    }

    pid_t xvfb_ = 0;
    pid_t wm_ = 0;
};

}  // namespace varnok::testing
