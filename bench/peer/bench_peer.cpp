// The key tap against keyd's keyboard core, measured so that the machine's load cancels out: both
// run in this one process on the same core, one sample of keyd, then one of the tap (the order
// swapped every sample), so that whatever else the core is doing falls on both alike. Each paired
// sample gives a ratio; a scenario reports the median of its ratios in every run, their range over
// the runs, and the ratio of the fastest samples of each side. Pin it: taskset -c N bench_peer.
//
//   bench_peer [--runs R] [--samples N] [--events E] [--filter TEXT] [--check] [--print-config]
//              [--instructions]
//
// --instructions counts instructions per event of each side under callgrind instead (it runs
// itself under valgrind); those counts do not move with the load. Google Benchmark's flags are
// accepted and ignored, so that the script running every benchmark can run this one too.

#include "keyboard/KeyTapBench.h"

#include "keyd_driver.h"
#include "support/Allocations.h"

#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace varnok;
using namespace varnok::bench;

constexpr int kDtMs = 10;

// keyd's side of a scenario, as ../shared/peer/keyd/keyd_bench.c sets it up (evdev key codes).
struct KeydScenario {
    const char* name;
    Peer peer;
    const char* binding;
    std::vector<kd_event> cycle;
    const char* expect;
};

const std::vector<KeydScenario>& scenarios() {
    constexpr std::uint8_t a = 30, x = 45, j = 36, k = 37, caps = 58;
    static const std::vector<KeydScenario> all = {
        {"remapPress", Peer::remapPress, "a = b", {{a, 1}, {a, 0}}, "bv b^"},
        {"remapHold", Peer::remapHold, "a = b", {{a, 1}, {a, 0}}, "bv b^"},
        {"pass", Peer::pass, "a = b", {{x, 1}, {x, 0}}, "xv x^"},
        {"overloadTap", Peer::overloadTap, "capslock = overload(control, esc)", {{caps, 1}, {caps, 0}},
         "leftcontrolv leftcontrol^ escv esc^"},
        {"overloadHold", Peer::overloadHold, "capslock = overload(control, esc)",
         {{caps, 1}, {x, 1}, {x, 0}, {caps, 0}}, "leftcontrolv xv x^ leftcontrol^"},
        {"chord", Peer::chord, "j+k = b", {{j, 1}, {k, 1}, {j, 0}, {k, 0}}, "bv b^"},
    };
    return all;
}

// keyd's config of a scenario with its other bindings: 22 keys no scenario presses, 22 a layer, in
// main, the modifier layers, the composite layers, then plain layers.
std::string keydConfig(const KeydScenario& s, int others) {
    static const char* keys[] = {"s", "d", "f", "h", "g", "z", "c", "v", "b", "q", "w",
                                 "e", "r", "y", "t", "o", "u", "i", "p", "l", "n", "m"};
    static const char* targets[] = {"1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "0",   "f1",
                                    "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12"};
    static const char* layers[] = {"main",  "control",       "shift",       "meta",      "alt",
                                   "altgr", "control+shift", "control+alt", "shift+alt", "control+meta"};
    constexpr int perLayer = 22;
    std::ostringstream out;
    out << "[ids]\n*\n\n[main]\n" << s.binding << "\n";
    int left = others;
    for (int l = 0; left > 0; ++l) {
        const std::string name = l < static_cast<int>(std::size(layers)) ? layers[l]
                                                                         : "extra" + std::to_string(l - std::size(layers) + 1);
        if (l > 0) out << "\n[" << name << "]\n";
        for (int k = 0; k < perLayer && left > 0; ++k, --left)
            out << keys[k] << " = " << targets[(k + name.size()) % perLayer] << "\n";
    }
    return out.str();
}

kd_keyboard* openKeyd(const KeydScenario& s, int others) {
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench-peer-XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0) return nullptr;
    const std::string config = keydConfig(s, others);
    const bool written = write(fd, config.data(), config.size()) == static_cast<ssize_t>(config.size());
    close(fd);
    kd_keyboard* kbd = written ? kd_open(path.c_str()) : nullptr;
    unlink(path.c_str());
    return kbd;
}

std::string keydOutput(std::uint64_t before) {
    kd_out out[64];
    const std::uint64_t made = kd_output_count() - before;
    const std::size_t n = kd_last_output(out, made < 64 ? made : 64);
    std::string text;
    for (std::size_t i = 0; i < n; ++i)
        text += std::string(i ? " " : "") + kd_key_name(out[i].code) + (out[i].pressed ? "v" : "^");
    return text;
}

std::string tapOutput(const PeerTap& tap, std::uint64_t before, const std::vector<bool>& passed) {
    std::string text;
    for (std::uint64_t i = before; i < tap.events.posted; ++i) {
        const auto& o = tap.events.ring[i & (tap.events.ring.size() - 1)];
        text += std::string(text.empty() ? "" : " ") + KeyCode::name(o.code) + (o.down ? "v" : "^");
    }
    text += " | passed";
    for (bool p : passed) text += p ? " y" : " n";
    return text;
}

// The measured loops, kept out of line so that callgrind can be told where they are.
[[gnu::noinline]] void feedKeyd(kd_keyboard* kbd, const std::vector<kd_event>& cycle, std::size_t events) {
    for (std::size_t done = 0; done < events; done += cycle.size()) kd_feed(kbd, cycle.data(), cycle.size(), kDtMs);
}

[[gnu::noinline]] void feedTap(PeerTap& tap, std::size_t events) {
    for (std::size_t done = 0; done < events; done += tap.cycle.size())
        tap.feedCycle([](bool pass) { benchmark::DoNotOptimize(pass); });
}

struct Case {
    const KeydScenario* scenario;
    int others;
    kd_keyboard* keyd = nullptr;
    std::unique_ptr<PeerTap> tap;
    std::vector<std::vector<double>> ratios;   // per run
    std::vector<double> keydNs, tapNs;          // every sample
    long allocations = 0;
    std::size_t tapEvents = 0;
    std::string name() const { return std::string(scenario->name) + "/" + std::to_string(others); }
};

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

int cpuNow() {
    const int cpu = sched_getcpu();
    return cpu;
}

struct Options {
    int runs = 3;
    // Short samples: a turn of another program on the core, and the cold caches it leaves, fall
    // on few of them, and the median passes over those.
    int samples = 101;
    std::size_t events = 2000;
    std::string filter;
    bool check = false;
    bool instructions = false;
    bool inner = false;   // under valgrind: feed and dump, print nothing
    bool printConfig = false;
};

std::vector<Case> makeCases(const Options& o) {
    std::vector<Case> cases;
    for (const auto& s : scenarios())
        for (int others : {0, 50, 500}) {
            Case c{&s, others};
            if (c.name().find(o.filter) == std::string::npos) continue;
            c.keyd = openKeyd(s, others);
            if (!c.keyd) {
                std::fprintf(stderr, "bench_peer: keyd rejects the config of %s\n", c.name().c_str());
                std::exit(1);
            }
            c.tap = std::make_unique<PeerTap>(s.peer, others);
            cases.push_back(std::move(c));
        }
    return cases;
}

// Both sides must give their scenario's output, or the times compare different work.
bool checkCases(std::vector<Case>& cases, bool print) {
    bool ok = true;
    for (auto& c : cases) {
        std::string got;
        for (int turn = 0; turn < 2; ++turn) {   // the first settles, the second is compared
            const std::uint64_t before = kd_output_count();
            feedKeyd(c.keyd, c.scenario->cycle, c.scenario->cycle.size());
            got = keydOutput(before);
        }
        std::string tapGot;
        for (int turn = 0; turn < 2; ++turn) {
            const std::uint64_t before = c.tap->events.posted;
            std::vector<bool> passed;
            c.tap->feedCycle([&](bool pass) { passed.push_back(pass); });
            tapGot = tapOutput(*c.tap, before, passed);
        }
        if (print) std::printf("%-18s keyd: %-36s tap: %s\n", c.name().c_str(), got.c_str(), tapGot.c_str());
        if (got != c.scenario->expect) {
            std::fprintf(stderr, "bench_peer: keyd's %s gives \"%s\", not \"%s\"\n", c.name().c_str(), got.c_str(),
                         c.scenario->expect);
            ok = false;
        }
    }
    return ok;
}

// The thread's own CPU time: a sample the core was taken from in the middle does not count the
// other program's turn.
double cpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

void measure(std::vector<Case>& cases, const Options& o) {
    for (auto& c : cases) {   // warm both
        feedKeyd(c.keyd, c.scenario->cycle, o.events);
        feedTap(*c.tap, o.events);
        c.ratios.resize(static_cast<std::size_t>(o.runs));
    }
    // Runs outermost: each run spans the whole time, as separate invocations would.
    for (int run = 0; run < o.runs; ++run) {
        for (auto& c : cases) {
            for (int s = 0; s < o.samples; ++s) {
                double keydTime = 0, tapTime = 0;
                auto timeKeyd = [&] {
                    const double t0 = cpuNs();
                    feedKeyd(c.keyd, c.scenario->cycle, o.events);
                    keydTime = (cpuNs() - t0) / static_cast<double>(o.events);
                };
                auto timeTap = [&] {
                    const long before = varnok::bench::allocations();
                    const double t0 = cpuNs();
                    feedTap(*c.tap, o.events);
                    tapTime = (cpuNs() - t0) / static_cast<double>(o.events);
                    c.allocations += varnok::bench::allocations() - before;
                    c.tapEvents += o.events;
                };
                if (s % 2 == 0) {
                    timeKeyd();
                    timeTap();
                } else {
                    timeTap();
                    timeKeyd();
                }
                c.keydNs.push_back(keydTime);
                c.tapNs.push_back(tapTime);
                c.ratios[static_cast<std::size_t>(run)].push_back(tapTime / keydTime);
            }
        }
    }
}

void report(const std::vector<Case>& cases, const Options& o, const std::string& loadBefore) {
    std::printf("bench_peer: keyd's core and the key tap interleaved on cpu %d, %d run%s x %d paired samples x %zu "
                "events; load average %s before, %s after\n",
                cpuNow(), o.runs, o.runs == 1 ? "" : "s", o.samples, o.events, loadBefore.c_str(),
                loadAverage().c_str());
    std::printf("%-13s %6s %9s %9s %8s %11s %8s %11s\n", "scenario", "others", "keyd ns", "tap ns", "tap/keyd",
                "runs range", "fastest", "allocs/ev");
    double logMedian = 0, logFastest = 0;
    for (const auto& c : cases) {
        std::vector<double> perRun;
        std::vector<double> all;
        for (const auto& r : c.ratios) {
            perRun.push_back(median(r));
            all.insert(all.end(), r.begin(), r.end());
        }
        const double ratio = median(perRun);
        const double fastest = *std::min_element(c.tapNs.begin(), c.tapNs.end()) /
                               *std::min_element(c.keydNs.begin(), c.keydNs.end());
        const auto [lo, hi] = std::minmax_element(perRun.begin(), perRun.end());
        std::printf("%-13s %6d %9.1f %9.1f %8.2f %5.2f-%5.2f %8.2f %11.3f\n", c.scenario->name, c.others,
                    median(c.keydNs), median(c.tapNs), ratio, *lo, *hi, fastest,
                    static_cast<double>(c.allocations) / static_cast<double>(c.tapEvents));
        logMedian += std::log(ratio);
        logFastest += std::log(fastest);
    }
    const double n = static_cast<double>(cases.size());
    std::printf("geometric mean tap/keyd: %.2f (median of paired ratios), %.2f (fastest samples), over %zu scenarios\n",
                std::exp(logMedian / n), std::exp(logFastest / n), cases.size());
}

// Under callgrind: each side's events between two toggles, dumped under the case's name.
void countInner(std::vector<Case>& cases, const Options& o) {
    for (auto& c : cases) {
        feedKeyd(c.keyd, c.scenario->cycle, o.events);
        feedTap(*c.tap, o.events);
        const std::string keydName = "keyd " + c.name();
        const std::string tapName = "tap " + c.name();
        CALLGRIND_TOGGLE_COLLECT;
        feedKeyd(c.keyd, c.scenario->cycle, o.events);
        CALLGRIND_TOGGLE_COLLECT;
        CALLGRIND_DUMP_STATS_AT(keydName.c_str());
        CALLGRIND_TOGGLE_COLLECT;
        feedTap(*c.tap, o.events);
        CALLGRIND_TOGGLE_COLLECT;
        CALLGRIND_DUMP_STATS_AT(tapName.c_str());
    }
}

int countOuter(const char* self, const Options& o) {
    char dirTemplate[] = "/tmp/bench-peer-cg-XXXXXX";
    const char* dir = mkdtemp(dirTemplate);
    if (!dir) return 1;
    std::string cmd = std::string("valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file=") + dir +
                      "/cg.out '" + self + "' --inner --events " + std::to_string(o.events) + " --filter '" +
                      o.filter + "' >/dev/null 2>" + dir + "/valgrind.log";
    if (std::system(cmd.c_str()) != 0) {
        std::fprintf(stderr, "bench_peer: valgrind failed (is it installed?); see %s/valgrind.log\n", dir);
        return 1;
    }
    std::map<std::string, double> perEvent;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().filename().string().rfind("cg.out", 0) != 0) continue;
        std::ifstream in(entry.path());
        std::string line, name;
        double total = -1;
        while (std::getline(in, line)) {
            const std::string desc = "desc: Trigger: Client Request: ";
            if (line.rfind(desc, 0) == 0) name = line.substr(desc.size());
            if (line.rfind("summary: ", 0) == 0) total = std::stod(line.substr(9));
            if (line.rfind("totals: ", 0) == 0 && total < 0) total = std::stod(line.substr(8));
        }
        if (!name.empty() && total >= 0) perEvent[name] = total / static_cast<double>(o.events);
    }
    std::filesystem::remove_all(dir);
    std::printf("bench_peer: instructions per event under callgrind, %zu events a case\n", o.events);
    std::printf("%-13s %6s %11s %11s %8s\n", "scenario", "others", "keyd instr", "tap instr", "tap/keyd");
    double logs = 0;
    int n = 0;
    for (const auto& s : scenarios())
        for (int others : {0, 50, 500}) {
            const std::string name = std::string(s.name) + "/" + std::to_string(others);
            if (!perEvent.contains("keyd " + name) || !perEvent.contains("tap " + name)) continue;
            const double k = perEvent["keyd " + name], t = perEvent["tap " + name];
            std::printf("%-13s %6d %11.1f %11.1f %8.2f\n", s.name, others, k, t, t / k);
            logs += std::log(t / k);
            ++n;
        }
    if (n) std::printf("geometric mean tap/keyd instructions: %.2f over %d scenarios\n", std::exp(logs / n), n);
    return n ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--runs" && v) o.runs = std::atoi(argv[++i]);
        else if (a == "--samples" && v) o.samples = std::atoi(argv[++i]);
        else if (a == "--events" && v) o.events = static_cast<std::size_t>(std::atol(argv[++i]));
        else if (a == "--filter" && v) o.filter = argv[++i];
        else if (a == "--check") o.check = true;
        else if (a == "--print-config") o.printConfig = true;
        else if (a == "--instructions") o.instructions = true;
        else if (a == "--inner") o.inner = true;
        else if (a.rfind("--benchmark_", 0) == 0) continue;
        else {
            std::fprintf(stderr,
                         "usage: bench_peer [--runs R] [--samples N] [--events E] [--filter TEXT] [--check] "
                         "[--print-config] [--instructions]\n");
            return 2;
        }
    }
    o.events -= o.events % 4;   // whole cycles of 2 and of 4 events
    if (o.runs <= 0 || o.samples <= 0 || o.events == 0) return 2;
    if (o.instructions && !o.inner) {
        if (o.events == 2000) o.events = 4000;
        return countOuter(argv[0], o);
    }
    if (o.printConfig) {
        for (const auto& s : scenarios())
            for (int others : {0, 50, 500})
                std::printf("# BM_Peer/%s/%d\n%s\n", s.name, others, keydConfig(s, others).c_str());
        return 0;
    }
    const std::string loadBefore = loadAverage();
    auto cases = makeCases(o);
    if (cases.empty()) {
        std::fprintf(stderr, "bench_peer: no case matches \"%s\"\n", o.filter.c_str());
        return 2;
    }
    if (!checkCases(cases, o.check)) return 1;
    if (o.check) return 0;
    if (o.inner) {
        countInner(cases, o);
        return 0;
    }
    measure(cases, o);
    report(cases, o, loadBefore);
    for (auto& c : cases) kd_close(c.keyd);
    return 0;
}
