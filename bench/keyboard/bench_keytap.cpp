// The tap's decision per event, with 0, 50 and 500 rules on other keys: a key no rule takes, a key
// that fires a key target, a simultaneous pair, and the six scenarios measured beside keyd
// (BM_Peer, run by ../shared/tools/peer-bench). Run with --benchmark_repetitions to get medians.

#include "base/VirtualClock.h"
#include "keyboard/KeyTap.h"
#include "platform/KeyCodes.h"
#include "platform/desktop/QtScheduler.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

// Counts allocations so that each benchmark can report how many an event costs.
static std::atomic<long> gAllocations{0};

void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// The replaced new above allocates with malloc, so free is the matching release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using namespace varnok;

class NullTap final : public platform::EventTap {
public:
    void setEnabled(bool on) override { on_ = on; }
    bool enabled() const override { return on_; }

private:
    bool on_ = false;
};

class NullEvents final : public platform::EventTaps, public platform::EventPost {
public:
    std::unique_ptr<platform::EventTap> createSessionTap(std::uint64_t, bool, bool, platform::TapCallback) override {
        return std::make_unique<NullTap>();
    }
    std::uint64_t addLocalMonitor(std::uint64_t, platform::LocalMonitor) override { return 0; }
    void removeLocalMonitor(std::uint64_t) override {}
    std::optional<std::vector<std::string>> attachedKeyboards() const override { return std::nullopt; }
    std::uint64_t flagsState(platform::SourceState) const override { return 0; }
    void post(const platform::Event& e, platform::PostLocation) override { posted += e.keyCode + 1; }
    platform::Point pointerLocation() const override { return {}; }
    void warpPointer(platform::Point) override {}
    std::int64_t posted = 0;
};

constexpr std::int64_t kFree = 7;     // x: no rule takes it
constexpr std::int64_t kFired = 0;    // a: a press rule sends b
constexpr std::int64_t kFirst = 38;   // j
constexpr std::int64_t kSecond = 40;  // k

// n rules on keys other than the measured ones, of several triggers, modifiers and scopes.
std::vector<RemapRule> otherRules(int n) {
    std::vector<RemapRule> rules;
    const std::uint32_t codes[] = {1, 2, 3, 4, 5, 6, 8, 9, 11, 12, 13, 14, 15, 16, 17, 31, 32, 34, 35, 37, 45, 46};
    const RemapTrigger triggers[] = {RemapTrigger::press, RemapTrigger::hold, RemapTrigger::double_,
                                     RemapTrigger::longPress, RemapTrigger::tapHold};
    for (int i = 0; i < n; ++i) {
        RemapTarget t = RemapTarget::make(RemapTargetKind::key);
        t.key = KeyCombo{static_cast<std::uint32_t>(i % 50), 0};
        RemapRule r = RemapRule::make(true, codes[i % std::size(codes)], static_cast<std::uint64_t>(i % 7) * 2,
                                      triggers[i % std::size(triggers)], t);
        r.holdTarget.mods = KeyCombo::shift;
        if (i % 3 == 0) {
            r.appScope = AppScope::only;
            r.apps = {"com.example.app" + std::to_string(i)};
        }
        rules.push_back(std::move(r));
    }
    return rules;
}

struct Bench {
    VirtualClock clock;
    NullEvents events;
    platform::Platform platform;
    std::unique_ptr<KeyTap> tap;

    explicit Bench(int n) {
        platform.scheduler = &clock;
        platform.eventTaps = &events;
        platform.eventPost = &events;
        tap = std::make_unique<KeyTap>(platform);
        auto rules = otherRules(n);
        RemapTarget b = RemapTarget::make(RemapTargetKind::key);
        b.key = KeyCombo{11, 0};
        rules.push_back(RemapRule::make(true, kFired, 0, RemapTrigger::press, b));
        RemapRule pair = RemapRule::make(true, kFirst, 0, RemapTrigger::simultaneous, b);
        pair.secondCode = kSecond;
        rules.push_back(pair);
        tap->configure({}, {}, rules);
    }

    static platform::Event key(std::int64_t code, bool down) {
        platform::Event e;
        e.type = down ? platform::EventType::keyDown : platform::EventType::keyUp;
        e.keyCode = code;
        return e;
    }
};

void BM_UnclaimedKey(benchmark::State& state) {
    Bench b(static_cast<int>(state.range(0)));
    platform::Event down = Bench::key(kFree, true);
    platform::Event up = Bench::key(kFree, false);
    const long before = gAllocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(b.tap->handle(down));
        benchmark::DoNotOptimize(b.tap->handle(up));
    }
    state.counters["allocs/event"] = static_cast<double>(gAllocations.load() - before) / (state.iterations() * 2.0);
    state.SetItemsProcessed(state.iterations() * 2);
}

void BM_FiredKeyTarget(benchmark::State& state) {
    Bench b(static_cast<int>(state.range(0)));
    platform::Event down = Bench::key(kFired, true);
    platform::Event up = Bench::key(kFired, false);
    const long before = gAllocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(b.tap->handle(down));
        benchmark::DoNotOptimize(b.tap->handle(up));
    }
    benchmark::DoNotOptimize(b.events.posted);
    state.counters["allocs/event"] = static_cast<double>(gAllocations.load() - before) / (state.iterations() * 2.0);
    state.SetItemsProcessed(state.iterations() * 2);
}

void BM_SimultaneousPair(benchmark::State& state) {
    Bench b(static_cast<int>(state.range(0)));
    platform::Event firstDown = Bench::key(kFirst, true);
    platform::Event secondDown = Bench::key(kSecond, true);
    platform::Event firstUp = Bench::key(kFirst, false);
    platform::Event secondUp = Bench::key(kSecond, false);
    // Time never moves: the cancelled timers must leave the clock at once.
    const long before = gAllocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(b.tap->handle(firstDown));
        benchmark::DoNotOptimize(b.tap->handle(secondDown));
        benchmark::DoNotOptimize(b.tap->handle(firstUp));
        benchmark::DoNotOptimize(b.tap->handle(secondUp));
    }
    benchmark::DoNotOptimize(b.clock.pendingCount());
    state.counters["allocs/event"] = static_cast<double>(gAllocations.load() - before) / (state.iterations() * 4.0);
    state.SetItemsProcessed(state.iterations() * 4);
}

// The same pair on the program's own scheduler: each decision's timer is cancelled at once.
void BM_SimultaneousPairOnQt(benchmark::State& state) {
    static int argc = 1;
    static char name[] = "bench_keytap";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    benchmark::DoNotOptimize(app);
    platform::QtScheduler scheduler;
    Bench b(static_cast<int>(state.range(0)));
    b.platform.scheduler = &scheduler;
    b.tap = std::make_unique<KeyTap>(b.platform);
    RemapTarget target = RemapTarget::make(RemapTargetKind::key);
    target.key = KeyCombo{11, 0};
    RemapRule pair = RemapRule::make(true, kFirst, 0, RemapTrigger::simultaneous, target);
    pair.secondCode = kSecond;
    auto rules = otherRules(static_cast<int>(state.range(0)));
    rules.push_back(pair);
    b.tap->configure({}, {}, rules);
    platform::Event firstDown = Bench::key(kFirst, true);
    platform::Event secondDown = Bench::key(kSecond, true);
    platform::Event firstUp = Bench::key(kFirst, false);
    platform::Event secondUp = Bench::key(kSecond, false);
    int turns = 0;
    const long before = gAllocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(b.tap->handle(firstDown));
        benchmark::DoNotOptimize(b.tap->handle(secondDown));
        benchmark::DoNotOptimize(b.tap->handle(firstUp));
        benchmark::DoNotOptimize(b.tap->handle(secondUp));
        // The event loop turns now and then, as between a user's keys.
        if (++turns == 1000) {
            QCoreApplication::processEvents();
            turns = 0;
        }
    }
    state.counters["allocs/event"] = static_cast<double>(gAllocations.load() - before) / (state.iterations() * 4.0);
    state.SetItemsProcessed(state.iterations() * 4);
}

BENCHMARK(BM_UnclaimedKey)->Arg(0)->Arg(50)->Arg(500);
BENCHMARK(BM_FiredKeyTarget)->Arg(0)->Arg(50)->Arg(500);
BENCHMARK(BM_SimultaneousPair)->Arg(0)->Arg(50)->Arg(500);
BENCHMARK(BM_SimultaneousPairOnQt)->Arg(0)->Arg(500);

// ---- side by side with keyd (../shared/peer/README.md) -----------------------------------------

enum class Peer { remapPress, remapHold, pass, overloadTap, overloadHold, chord };

constexpr std::int64_t kB = KeyCode::b;
constexpr std::int64_t kEsc = KeyCode::escape;
// Caps Lock arrives as F18 with the Caps Lock mapping in force, as in the program.
constexpr std::int64_t kCapsAsF18 = KeyCode::f18;

RemapTarget keyTarget(std::int64_t code) {
    RemapTarget t = RemapTarget::make(RemapTargetKind::key);
    t.key = KeyCombo{static_cast<std::uint32_t>(code), 0};
    return t;
}

RemapRule peerRule(Peer scenario) {
    switch (scenario) {
    case Peer::remapHold: return RemapRule::make(true, kFired, 0, RemapTrigger::hold, keyTarget(kB));
    case Peer::overloadTap:
    case Peer::overloadHold: {
        RemapRule r = RemapRule::make(true, KeyCode::capsLock, 0, RemapTrigger::tapHold, keyTarget(kEsc));
        r.holdTarget = RemapTarget::make(RemapTargetKind::modifiers);
        r.holdTarget.mods = KeyCombo::control;
        return r;
    }
    case Peer::chord: {
        RemapRule r = RemapRule::make(true, kFirst, 0, RemapTrigger::simultaneous, keyTarget(kB));
        r.secondCode = kSecond;
        return r;
    }
    case Peer::remapPress:
    case Peer::pass: break;
    }
    return RemapRule::make(true, kFired, 0, RemapTrigger::press, keyTarget(kB));
}

std::vector<platform::Event> peerCycle(Peer scenario) {
    switch (scenario) {
    case Peer::remapPress:
    case Peer::remapHold: return {Bench::key(kFired, true), Bench::key(kFired, false)};
    case Peer::pass: return {Bench::key(kFree, true), Bench::key(kFree, false)};
    case Peer::overloadTap: return {Bench::key(kCapsAsF18, true), Bench::key(kCapsAsF18, false)};
    case Peer::overloadHold:
        return {Bench::key(kCapsAsF18, true), Bench::key(kFree, true), Bench::key(kFree, false),
                Bench::key(kCapsAsF18, false)};
    case Peer::chord:
        return {Bench::key(kFirst, true), Bench::key(kSecond, true), Bench::key(kFirst, false),
                Bench::key(kSecond, false)};
    }
    return {};
}

// One cycle of the scenario per iteration, the clock moved 10 ms before each event, as keyd's driver
// feeds its core.
void BM_Peer(benchmark::State& state, Peer scenario) {
    VirtualClock clock;
    NullEvents events;
    platform::Platform platform;
    platform.scheduler = &clock;
    platform.eventTaps = &events;
    platform.eventPost = &events;
    KeyTapLinks links;
    links.capsMappingApplied = [] { return true; };
    KeyTap tap(platform, std::move(links));
    auto rules = otherRules(static_cast<int>(state.range(0)));
    rules.push_back(peerRule(scenario));
    tap.configure({}, {}, rules);

    std::vector<platform::Event> cycle = peerCycle(scenario);
    std::vector<std::uint64_t> flags;
    for (const auto& e : cycle) flags.push_back(e.flags);
    const long before = gAllocations.load();
    for (auto _ : state) {
        for (std::size_t i = 0; i < cycle.size(); ++i) {
            clock.advance(0.010);
            cycle[i].flags = flags[i];
            benchmark::DoNotOptimize(tap.handle(cycle[i]));
        }
    }
    benchmark::DoNotOptimize(events.posted);
    const double perCycle = static_cast<double>(cycle.size());
    state.counters["events_per_iteration"] = perCycle;
    state.counters["allocs/event"] =
        static_cast<double>(gAllocations.load() - before) / (static_cast<double>(state.iterations()) * perCycle);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(cycle.size()));
}

BENCHMARK_CAPTURE(BM_Peer, remapPress, Peer::remapPress)->Arg(0)->Arg(50)->Arg(500);
BENCHMARK_CAPTURE(BM_Peer, remapHold, Peer::remapHold)->Arg(0)->Arg(50)->Arg(500);
BENCHMARK_CAPTURE(BM_Peer, pass, Peer::pass)->Arg(0)->Arg(50)->Arg(500);
BENCHMARK_CAPTURE(BM_Peer, overloadTap, Peer::overloadTap)->Arg(0)->Arg(50)->Arg(500);
BENCHMARK_CAPTURE(BM_Peer, overloadHold, Peer::overloadHold)->Arg(0)->Arg(50)->Arg(500);
BENCHMARK_CAPTURE(BM_Peer, chord, Peer::chord)->Arg(0)->Arg(50)->Arg(500);

} // namespace

BENCHMARK_MAIN();
