// A key's latency end to end under Xvfb beside xcape and the floor, run by hand (not in CI):
//
//   taskset -c 10-13 build/bench/x11/peer_x11 --varnok build/src/app/varnok [--xcape xcape]
//       [--rounds 8] [--samples 100] [--calls 500] [--trace DIR] [--env VAR=VALUE]…
//       [--pointer-on-probe 0] [--bracketed-posts 1] [--other PATH] [--verbose 1] [--user-device 1]
//
// --other PATH takes a second build of the program into the rounds (another version, to compare).
// --verbose 1 prints the keys the probe hears and keeps the program's output.
// --pointer-on-probe 0 leaves the pointer on the screen's middle, over the program's own window.
// --trace DIR writes a profile (perf record) and a full strace of each remapper over a few keys.
// --env VAR=VALUE adds to the program's environment (QT_NO_GLIB=1, say).
// --user-device 1 types the user's keys on the server's own keyboard, not XTEST's, as a keyboard
// of the machine would: each of the program's posts then switches the keyboard's source device.
// --bracketed-posts 1 sends the user's posts as the program sends its own (between a GrabServer
// and an UngrabServer), to tell what the server's side of that costs.
//
// A probe window of this process holds the focus; the user's keys are XTEST posts on a connection
// of their own. A sample is the time from the flush of the user's post to the probe's read of the
// key it should get: (a) Caps Lock tapped → Escape (from the post of Caps Lock's release), and
// (b) a → b (from the post of a's down). The floor is the same post to the probe with no remapper
// running (Escape itself for (a), a itself for (b)). Floor, xcape and Varnok take turns in rounds,
// each started afresh, so that the machine's load falls on all three alike; the load is printed
// beside each block. Then, with each remapper running, the system calls per key (strace -c -f over
// `--calls` taps), the context switches per key of each of its threads and its processor time per
// key (perf stat).
//
// The cores this process may use are shared out: the first to Xvfb, the second to this process,
// the rest to the remapper.

#include "remap/RemapRule.h"
#include "base/Json.h"
#include "tools/scenario/RuleShorthand.h"

#include <xcb/xcb.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

std::vector<int> allowedCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cores;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        for (int i = 0; i < CPU_SETSIZE; ++i)
            if (CPU_ISSET(i, &set)) cores.push_back(i);
    return cores;
}

void pinTo(const std::vector<int>& cores) {
    if (cores.empty()) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c : cores) CPU_SET(c, &set);
    sched_setaffinity(0, sizeof set, &set);
}

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// Forks argv with the environment's additions, pinned to cores; the child dies with this process.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::vector<int>& cores,
            int keepFd = -1, bool quiet = true) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    pinTo(cores);
    for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
    if (quiet) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
    }
    for (int fd = 3; fd < 256; ++fd)
        if (fd != keepFd) ::close(fd);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
}

// Ends a child, or a daemon (not a child: gone when /proc has it no more).
void stop(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    const fs::path proc = fs::path("/proc") / std::to_string(pid);
    for (int i = 0; i < 500; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
        if (!fs::exists(proc)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// xcape goes into the background (its -d, which stays, prints every key): its daemon is the xcape
// process on this display.
pid_t daemonOn(const std::string& name, const std::string& display) {
    std::error_code ec;
    for (const auto& p : fs::directory_iterator("/proc", ec)) {
        const std::string pid = p.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string comm;
        std::getline(std::ifstream(p.path() / "comm"), comm);
        if (comm != name) continue;
        std::ifstream env(p.path() / "environ");
        for (std::string var; std::getline(env, var, '\0');)
            if (var == "DISPLAY=" + display) return pid_t(std::stol(pid));
    }
    return 0;
}

struct Codes {
    std::uint8_t escape = 0, caps = 0, a = 0, b = 0;
};

class Desk {
public:
    explicit Desk(const std::string& display) {
        user_ = xcb_connect(display.c_str(), nullptr);
        probe_ = xcb_connect(display.c_str(), nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(probe_)).data;
        window_ = xcb_generate_id(probe_);
        const std::uint32_t mask = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE;
        xcb_create_window(probe_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 200, 200, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &mask);
        xcb_map_window(probe_, window_);
        focus();
        std::free(xcb_test_get_version_reply(user_, xcb_test_get_version(user_, 2, 1), nullptr));
        codes_ = readCodes();
    }
    ~Desk() {
        xcb_disconnect(user_);
        xcb_disconnect(probe_);
    }
    bool pointerOnProbe = true;
    bool bracketed = false;
    bool verbose = false;     // every key the probe hears, and each one it waited for in vain, on stderr   // each post between a GrabServer and its UngrabServer, as the program's are
    bool ok() const { return !xcb_connection_has_error(user_) && !xcb_connection_has_error(probe_); }
    const Codes& codes() const { return codes_; }

    // The focus on the probe, and the pointer too, as when a user types into an application
    // (unless told to leave it where it is, on the screen's middle: over the program's window).
    void focus() {
        if (pointerOnProbe) xcb_warp_pointer(probe_, XCB_NONE, window_, 0, 0, 0, 0, 100, 100);
        xcb_set_input_focus(probe_, XCB_INPUT_FOCUS_POINTER_ROOT, window_, XCB_CURRENT_TIME);
        std::free(xcb_get_input_focus_reply(probe_, xcb_get_input_focus(probe_), nullptr));
    }

    // The user's keys on the server's own keyboard instead of the XTEST one, as a keyboard of
    // the machine types them: the program's posts (through XTEST) then switch the master
    // keyboard's source device every key, which the server tells every client that listens.
    bool typeOnKeyboard() {
        const xcb_query_extension_reply_t* xi = xcb_get_extension_data(user_, &xcb_input_id);
        if (!xi || !xi->present) return false;
        auto* r = xcb_input_xi_query_device_reply(user_, xcb_input_xi_query_device(user_, XCB_INPUT_DEVICE_ALL), nullptr);
        if (!r) return false;
        for (auto it = xcb_input_xi_query_device_infos_iterator(r); it.rem; xcb_input_xi_device_info_next(&it)) {
            const std::string name(xcb_input_xi_device_info_name(it.data), it.data->name_len);
            if (it.data->type == XCB_INPUT_DEVICE_TYPE_SLAVE_KEYBOARD && name.find("XTEST") == std::string::npos) {
                device_ = std::uint8_t(it.data->deviceid);
                break;
            }
        }
        std::free(r);
        // XInput 1's device key events: its first event is the valuator, then press and release.
        devicePress_ = std::uint8_t(xi->first_event + 1);
        return device_ != 0;
    }

    // The flush's moment.
    Clock::time_point post(std::uint8_t code, bool down) {
        if (bracketed) xcb_grab_server(user_);
        if (device_)
            xcb_test_fake_input(user_, std::uint8_t(devicePress_ + (down ? 0 : 1)), code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, device_);
        else
            xcb_test_fake_input(user_, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        if (bracketed) xcb_ungrab_server(user_);
        const Clock::time_point t = Clock::now();
        xcb_flush(user_);
        return t;
    }

    // The moment the probe read the key, or none within the limit; other keys are passed over.
    std::optional<Clock::time_point> await(std::uint8_t code, bool down, int limitMs = 300) {
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(limitMs);
        for (;;) {
            while (xcb_generic_event_t* ev = xcb_poll_for_event(probe_)) {
                const std::uint8_t type = ev->response_type & 0x7f;
                const auto* k = reinterpret_cast<xcb_key_press_event_t*>(ev);
                const bool match = (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) && k->detail == code &&
                                   (type == XCB_KEY_PRESS) == down;
                if (verbose && (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE))
                    std::fprintf(stderr, "%s%d ", type == XCB_KEY_PRESS ? "+" : "-", k->detail);
                std::free(ev);
                if (match) return Clock::now();
            }
            const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
            if (left <= 0) {
                if (verbose) std::fprintf(stderr, " no %s of %d\n", down ? "press" : "release", code);
                return std::nullopt;
            }
            pollfd p{xcb_get_file_descriptor(probe_), POLLIN, 0};
            ::poll(&p, 1, left);
        }
    }

    // Whether another client holds the keyboard (a grab of the probe's own is refused then).
    bool keyboardHeld() {
        auto* r = xcb_grab_keyboard_reply(probe_, xcb_grab_keyboard(probe_, 0, window_, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC,
                                                                     XCB_GRAB_MODE_ASYNC), nullptr);
        const bool held = r && r->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
        std::free(r);
        xcb_ungrab_keyboard(probe_, XCB_CURRENT_TIME);
        xcb_flush(probe_);
        return held;
    }

    // Whatever the probe still gets within ms; with verbose, a key that comes here (late, after
    // its wait gave up) is printed, so that a slow key is not taken for a lost one.
    void settle(int ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        while (xcb_generic_event_t* ev = xcb_poll_for_event(probe_)) {
            const std::uint8_t type = ev->response_type & 0x7f;
            if (verbose && (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE))
                std::fprintf(stderr, "late%s%d ", type == XCB_KEY_PRESS ? "+" : "-",
                             reinterpret_cast<xcb_key_press_event_t*>(ev)->detail);
            std::free(ev);
        }
    }

private:
    Codes readCodes() {
        const xcb_setup_t* setup = xcb_get_setup(user_);
        const std::uint8_t lo = setup->min_keycode, hi = setup->max_keycode;
        Codes c;
        auto* r = xcb_get_keyboard_mapping_reply(user_, xcb_get_keyboard_mapping(user_, lo, std::uint8_t(hi - lo + 1)), nullptr);
        if (!r) return c;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r);
        for (int code = lo; code <= hi; ++code) {
            const xcb_keysym_t sym = syms[(code - lo) * r->keysyms_per_keycode];
            auto take = [&](std::uint8_t& into) { if (!into) into = std::uint8_t(code); };
            if (sym == 0xff1b) take(c.escape);
            if (sym == 0xffe5) take(c.caps);
            if (sym == 'a') take(c.a);
            if (sym == 'b') take(c.b);
        }
        std::free(r);
        return c;
    }

    xcb_connection_t* user_ = nullptr;
    xcb_connection_t* probe_ = nullptr;
    xcb_window_t window_ = 0;
    std::uint8_t device_ = 0, devicePress_ = 0;
    Codes codes_;
};

// other: a second build of the program (--other PATH), another version to compare with.
enum class Who { floor, xcape, varnok, other };
const char* nameOf(Who w) {
    return w == Who::floor ? "floor" : w == Who::xcape ? "xcape" : w == Who::varnok ? "Varnok" : "other";
}
bool isProgram(Who w) { return w == Who::varnok || w == Who::other; }

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// (a): Caps Lock tapped, timed from its release to the probe's Escape; the floor's is Escape posted.
std::optional<double> tapSample(Desk& desk, Who who) {
    const Codes& k = desk.codes();
    desk.focus();   // the program's windows may have taken it
    std::optional<double> took;
    if (who == Who::floor) {
        const auto t0 = desk.post(k.escape, true);
        if (auto t1 = desk.await(k.escape, true)) took = micros(*t1 - t0);
        desk.post(k.escape, false);
        desk.await(k.escape, false);
    } else {
        desk.post(k.caps, true);
        desk.settle(1);
        const auto t0 = desk.post(k.caps, false);
        if (auto t1 = desk.await(k.escape, true)) took = micros(*t1 - t0);
        desk.await(k.escape, false);
    }
    desk.settle(1);
    return took;
}

// (b): a's down to the probe's b (the floor's: a's own).
std::optional<double> swapSample(Desk& desk, Who who) {
    const Codes& k = desk.codes();
    desk.focus();
    const std::uint8_t want = who == Who::floor ? k.a : k.b;
    std::optional<double> took;
    const auto t0 = desk.post(k.a, true);
    if (auto t1 = desk.await(want, true)) took = micros(*t1 - t0);
    desk.post(k.a, false);
    desk.await(want, false);
    desk.settle(1);
    return took;
}

struct Setup {
    std::string display, varnok, other, xcape = "xcape";
    std::vector<int> cores;
    fs::path home;
    std::string traceDir;   // where each remapper's calls over a few keys are written in full
    std::vector<std::string> varnokEnv;   // more of the program's environment, to try a setting
    bool programOutput = false;           // the program's standard output and error kept
};

// The rules, as the scenario tables write them: Caps Lock tapped is Escape (held, Control, as the
// common xcape setup has it), a is b.
constexpr const char* kRules[] = {"caps: tapHold esc / hold mods ctrl", "a: press b"};

// A fresh home with the rules.
void writeConfig(const fs::path& home) {
    using namespace varnok;
    fs::create_directories(home / "config");
    fs::create_directories(home / "run");
    ::chmod((home / "run").c_str(), 0700);
    std::vector<RemapRule> rules;
    for (const char* r : kRules) rules.push_back(scenario::parseRule(r));
    std::ofstream(home / "config" / "remap-rules.json") << dumpJson(encodeRulesDocument(rules));
}

pid_t startRemapper(const Setup& s, Who who) {
    if (who == Who::floor) return 0;
    const std::vector<int> cores(s.cores.size() > 2 ? s.cores.begin() + 2 : s.cores.begin(), s.cores.end());
    const std::vector<std::string> env{"DISPLAY=" + s.display};
    if (who == Who::xcape) {
        const pid_t parent = spawn({s.xcape, "-e", "Caps_Lock=Escape"}, env, cores);
        ::waitpid(parent, nullptr, 0);
        return daemonOn(fs::path(s.xcape).filename().string(), s.display);
    }
    std::vector<std::string> env2 = s.varnokEnv;
    env2.insert(env2.end(), {"DISPLAY=" + s.display, "HOME=" + s.home.string(), "XDG_RUNTIME_DIR=" + (s.home / "run").string(),
                  "XDG_CONFIG_HOME=" + (s.home / "xdg").string(), "XDG_DATA_HOME=" + (s.home / "data").string(),
                  "VARNOK_CONFIG_DIR=" + (s.home / "config").string(), "QT_QPA_PLATFORM=xcb"});
    return spawn({who == Who::other ? s.other : s.varnok}, env2, cores, -1, !s.programOutput);
}

// Until the remapper answers: a → b and the tap for Varnok, the tap for xcape.
bool ready(Desk& desk, Who who) {
    if (who == Who::floor) return true;
    const Codes& k = desk.codes();
    for (int i = 0; i < 300; ++i) {
        desk.focus();
        bool swaps = true;
        if (isProgram(who)) {
            desk.post(k.a, true);
            desk.post(k.a, false);
            swaps = desk.await(k.b, false, 50).has_value();
        }
        bool taps = false;
        if (swaps) {
            desk.post(k.caps, true);
            desk.post(k.caps, false);
            taps = desk.await(k.escape, false, 50).has_value();
        }
        if (swaps && taps) {
            desk.settle(100);
            desk.focus();
            return true;
        }
        desk.settle(20);
    }
    return false;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Switches {
    std::map<std::string, long> byThread;   // "tid comm" → voluntary + involuntary
};

Switches switchesOf(pid_t pid) {
    Switches s;
    const fs::path tasks = fs::path("/proc") / std::to_string(pid) / "task";
    std::error_code ec;
    for (const auto& t : fs::directory_iterator(tasks, ec)) {
        std::ifstream in(t.path() / "status");
        std::string line, name;
        long n = 0;
        while (std::getline(in, line)) {
            if (line.rfind("Name:", 0) == 0) name = line.substr(6);
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                n += std::stol(line.substr(line.find(':') + 1));
        }
        s.byThread[t.path().filename().string() + " " + name] = n;
    }
    return s;
}

// strace's summary: calls by name, and the total.
std::map<std::string, long> readStraceSummary(const fs::path& file) {
    std::map<std::string, long> calls;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream row(line);
        std::vector<std::string> cols;
        for (std::string w; row >> w;) cols.push_back(w);
        if (cols.size() < 5 || cols[0].find_first_not_of("0123456789.") != std::string::npos) continue;
        // % time, seconds, usecs/call, calls, [errors], name
        const std::string& name = cols.back();
        try {
            calls[name] += std::stol(cols[3]);
        } catch (...) {
        }
    }
    return calls;
}

void keysFor(Desk& desk, Who who, int taps, bool tap) {
    for (int i = 0; i < taps; ++i) tap ? tapSample(desk, who) : swapSample(desk, who);
}

void countCalls(const Setup& s, Desk& desk, Who who, int n, bool tap) {
    const pid_t pid = startRemapper(s, who);
    if (!ready(desk, who)) {
        std::printf("%s did not answer\n", nameOf(who));
        stop(pid);
        return;
    }
    const fs::path out = s.home / "strace.txt";
    std::this_thread::sleep_for(std::chrono::seconds(2));   // the rest of the start-up's work
    const pid_t tracer = spawn({"strace", "-c", "-f", "-p", std::to_string(pid), "-o", out.string()}, {}, {}, -1, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const Clock::time_point start = Clock::now();
    keysFor(desk, who, n, tap);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ::kill(tracer, SIGINT);
    ::waitpid(tracer, nullptr, 0);
    const auto calls = readStraceSummary(out);
    long total = 0;
    for (const auto& [name, count] : calls)
        if (name != "total") total += count;
    std::printf("%s, %s: %.1f system calls per key over %d keys (%.2f s, traced; load %s):", nameOf(who),
                tap ? "Caps Lock tap" : "a->b", double(total) / n, n, seconds, loadAverage().c_str());
    std::vector<std::pair<long, std::string>> sorted;
    for (const auto& [name, count] : calls)
        if (name != "total") sorted.emplace_back(count, name);
    std::sort(sorted.rbegin(), sorted.rend());
    for (const auto& [count, name] : sorted)
        if (double(count) / n >= 0.05) std::printf(" %s %.1f", name.c_str(), double(count) / n);
    std::printf("\n");

    // The threads woken, untraced.
    const Switches idle0 = switchesOf(pid);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const Switches idle1 = switchesOf(pid);
    const Switches k0 = switchesOf(pid);
    keysFor(desk, who, n, tap);
    const Switches k1 = switchesOf(pid);
    std::printf("  context switches per key by thread (idle over the same time in brackets):");
    for (const auto& [thread, count] : k1.byThread) {
        const long busy = count - (k0.byThread.count(thread) ? k0.byThread.at(thread) : 0);
        const long still = (idle1.byThread.count(thread) ? idle1.byThread.at(thread) : 0) -
                           (idle0.byThread.count(thread) ? idle0.byThread.at(thread) : 0);
        if (busy > 0 || still > 0) std::printf(" [%s] %.2f (%.2f)", thread.c_str(), double(busy) / n, double(still) / n);
    }
    std::printf("\n");
    // The remapper's own processor time per key.
    const fs::path perfOut = s.home / "perf.txt";
    const pid_t perf = spawn({"perf", "stat", "-x", ",", "-e", "task-clock", "-p", std::to_string(pid), "-o", perfOut.string()}, {}, {});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    keysFor(desk, who, n, tap);
    ::kill(perf, SIGINT);
    ::waitpid(perf, nullptr, 0);
    {
        std::ifstream in(perfOut);
        for (std::string line; std::getline(in, line);)
            if (line.find("task-clock") != std::string::npos)
                std::printf("  processor time: %.1f µs per key (perf stat task-clock, idle included)\n",
                            std::atof(line.c_str()) * 1000.0 / n);
    }
    if (!s.traceDir.empty()) {
        // Where that time goes: a profile over the same keys.
        const std::string data = s.traceDir + "/" + nameOf(who) + (tap ? "-tap" : "-swap") + ".perf";
        const pid_t rec = spawn({"perf", "record", "-F", "20000", "-g", "-p", std::to_string(pid), "-o", data}, {}, {});
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        keysFor(desk, who, n, tap);
        ::kill(rec, SIGINT);
        ::waitpid(rec, nullptr, 0);
        const std::string file = s.traceDir + "/" + nameOf(who) + (tap ? "-tap" : "-swap") + ".txt";
        const pid_t full = spawn({"strace", "-ff", "-ttt", "-T", "--seccomp-bpf", "-e", "trace=recvmsg,writev,poll,futex,read,write", "-x", "-s", "1024", "-p", std::to_string(pid), "-o", file}, {}, {});
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        keysFor(desk, who, 5, tap);
        ::kill(full, SIGINT);
        ::waitpid(full, nullptr, 0);
    }
    stop(pid);
}

int intArg(int argc, char** argv, const char* name, int fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return std::atoi(argv[i + 1]);
    return fallback;
}
std::string textArg(int argc, char** argv, const char* name, std::string fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
    return fallback;
}

} // namespace

int main(int argc, char** argv) {
    Setup s;
    s.varnok = textArg(argc, argv, "--varnok", "");
    s.xcape = textArg(argc, argv, "--xcape", "xcape");
    s.other = textArg(argc, argv, "--other", "");
    s.programOutput = intArg(argc, argv, "--verbose", 0) != 0;
    s.traceDir = textArg(argc, argv, "--trace", "");
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--env") == 0) s.varnokEnv.push_back(argv[i + 1]);
    const int rounds = intArg(argc, argv, "--rounds", 8);
    const int samples = intArg(argc, argv, "--samples", 100);
    const int callKeys = intArg(argc, argv, "--calls", 500);
    if (s.varnok.empty()) {
        std::fprintf(stderr, "usage: peer_x11 --varnok PATH [--xcape PATH] [--rounds R] [--samples N] [--calls N] [--trace DIR] [--env VAR=VALUE]… [--pointer-on-probe 0] [--bracketed-posts 1] [--other PATH] [--verbose 1] [--user-device 1]\n");
        return 2;
    }
    if (const std::string only = textArg(argc, argv, "--write-home", ""); !only.empty()) {
        writeConfig(only);   // the home the program runs in, to try it by hand
        return 0;
    }
    s.cores = allowedCores();
    s.home = fs::temp_directory_path() / ("varnok-peer-x11-" + std::to_string(::getpid()));
    writeConfig(s.home);

    int ready[2];
    if (::pipe(ready) != 0) return 1;
    const pid_t xvfb = spawn({"Xvfb", "-displayfd", std::to_string(ready[1]), "-nolisten", "tcp"}, {},
                             {s.cores.empty() ? 0 : s.cores[0]}, ready[1]);
    ::close(ready[1]);
    char ch = 0;
    while (::read(ready[0], &ch, 1) == 1 && ch != '\n') s.display += ch;
    ::close(ready[0]);
    s.display = ":" + s.display;
    if (s.cores.size() > 1) pinTo({s.cores[1]});
    std::printf("Xvfb %s; cores:", s.display.c_str());
    for (int c : s.cores) std::printf(" %d", c);
    std::printf(" (Xvfb on the first, this probe on the second, the remapper on the rest); Varnok's rules:");
    for (const char* r : kRules) std::printf(" \"%s\"", r);
    std::printf("\n");

    int status = 0;
    {
        Desk desk(s.display);
        desk.pointerOnProbe = intArg(argc, argv, "--pointer-on-probe", 1) != 0;
        desk.bracketed = intArg(argc, argv, "--bracketed-posts", 0) != 0;
        desk.verbose = intArg(argc, argv, "--verbose", 0) != 0;
        if (intArg(argc, argv, "--user-device", 0) != 0 && !desk.typeOnKeyboard()) {
            std::fprintf(stderr, "no keyboard of the server's own to type on\n");
            stop(xvfb);
            return 1;
        }
        if (!desk.ok() || !desk.codes().a || !desk.codes().caps) {
            std::fprintf(stderr, "no usable Xvfb\n");
            stop(xvfb);
            return 1;
        }
        std::map<Who, std::vector<double>> taps, swaps;
        std::map<Who, std::vector<double>> roundTap, roundSwap;   // each round's median
        std::map<Who, int> missed;
        std::vector<Who> order{Who::floor, Who::xcape, Who::varnok};
        if (!s.other.empty()) order.push_back(Who::other);
        for (int r = 0; r < rounds; ++r) {
            for (Who who : order) {
                const pid_t pid = startRemapper(s, who);
                if (!::ready(desk, who)) {
                    std::printf("round %d: %s did not answer%s\n", r + 1, nameOf(who),
                                desk.keyboardHeld() ? " (another client holds the keyboard)" : "");
                    stop(pid);
                    status = 1;
                    continue;
                }
                const std::string load = loadAverage();
                std::vector<double> t, w;
                for (int i = 0; i < samples; ++i) {
                    if (auto v = tapSample(desk, who)) t.push_back(*v);
                    else ++missed[who];
                    if (who == Who::xcape) continue;   // xcape has no a → b
                    if (auto v = swapSample(desk, who)) w.push_back(*v);
                    else ++missed[who];
                }
                stop(pid);
                std::printf("round %d %-6s tap %7.1f µs", r + 1, nameOf(who), median(t));
                if (!w.empty()) std::printf("  a->b %7.1f µs", median(w));
                else std::printf("                  ");
                const int lost = (who == Who::xcape ? samples : 2 * samples) - int(t.size() + w.size());
                if (lost) std::printf("  %d missed (tap %d)", lost, samples - int(t.size()));
                std::printf("  (load %s)\n", load.c_str());
                std::fflush(stdout);
                taps[who].insert(taps[who].end(), t.begin(), t.end());
                swaps[who].insert(swaps[who].end(), w.begin(), w.end());
                roundTap[who].push_back(median(t));
                if (!w.empty()) roundSwap[who].push_back(median(w));
            }
        }
        const double floorTap = median(taps[Who::floor]), floorSwap = median(swaps[Who::floor]);
        std::printf("\nmedians over all samples (misses: floor %d, xcape %d, Varnok %d, other %d)\n", missed[Who::floor],
                    missed[Who::xcape], missed[Who::varnok], missed[Who::other]);
        for (Who who : order) {
            std::printf("  %-6s tap %7.1f µs (added %6.1f)", nameOf(who), median(taps[who]), median(taps[who]) - floorTap);
            if (!swaps[who].empty())
                std::printf("  a->b %7.1f µs (added %6.1f)", median(swaps[who]), median(swaps[who]) - floorSwap);
            std::printf("\n");
        }
        const double xcapeAdded = median(taps[Who::xcape]) - floorTap;
        const double varnokAdded = median(taps[Who::varnok]) - floorTap;
        std::printf("  tap: Varnok's added / xcape's added = %.2f; a->b: Varnok minus floor = %.1f µs\n",
                    xcapeAdded > 0 ? varnokAdded / xcapeAdded : 0.0, median(swaps[Who::varnok]) - floorSwap);
        if (!s.other.empty())
            std::printf("  other: tap ratio %.2f; a->b minus floor %.1f µs\n",
                        xcapeAdded > 0 ? (median(taps[Who::other]) - floorTap) / xcapeAdded : 0.0,
                        median(swaps[Who::other]) - floorSwap);
        // The same from each round's own medians, which the slow drift of the load cancels in.
        std::vector<double> ratios, swapAdded;
        for (std::size_t i = 0; i < roundTap[Who::varnok].size() && i < roundTap[Who::xcape].size() &&
                                i < roundTap[Who::floor].size(); ++i) {
            const double x = roundTap[Who::xcape][i] - roundTap[Who::floor][i];
            if (x > 0) ratios.push_back((roundTap[Who::varnok][i] - roundTap[Who::floor][i]) / x);
        }
        for (std::size_t i = 0; i < roundSwap[Who::varnok].size() && i < roundSwap[Who::floor].size(); ++i)
            swapAdded.push_back(roundSwap[Who::varnok][i] - roundSwap[Who::floor][i]);
        std::printf("  by round: median ratio %.2f, median a->b added %.1f µs\n\n", median(ratios), median(swapAdded));

        if (callKeys > 0) {
            countCalls(s, desk, Who::xcape, callKeys, true);
            countCalls(s, desk, Who::varnok, callKeys, true);
            countCalls(s, desk, Who::varnok, callKeys, false);
        }
    }
    stop(xvfb);
    std::error_code ec;
    fs::remove_all(s.home, ec);
    return status;
}
