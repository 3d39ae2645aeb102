// The tap's decision per event, with 0, 50 and 500 rules on other keys: a key no rule takes, a key
// that fires a key target, a simultaneous pair, and the six scenarios measured beside keyd
// (BM_Peer, run by ../shared/tools/peer-bench). Run with --benchmark_repetitions to get medians.

#include "keyboard/KeyTapBench.h"
#include "platform/qt/QtScheduler.h"
#include "support/Allocations.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <array>
#include <cstdint>
#include <memory>

namespace {

using namespace varnok;

using namespace varnok::bench;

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

};

// Hands the tap the events in turn, once per iteration, with `between` after each round; counts
// the allocations per event.
template <std::size_t N, typename Between>
void feedRounds(benchmark::State& state, KeyTap& tap, std::array<platform::Event, N> events, Between between) {
    const long before = varnok::bench::allocations();
    for (auto _ : state) {
        for (platform::Event& e : events) benchmark::DoNotOptimize(tap.handle(e));
        between();
    }
    state.counters["allocs/event"] = static_cast<double>(varnok::bench::allocations() - before) / (static_cast<double>(state.iterations()) * N);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(N));
}

template <std::size_t N>
void feedRounds(benchmark::State& state, KeyTap& tap, std::array<platform::Event, N> events) {
    feedRounds(state, tap, events, [] {});
}

void BM_UnclaimedKey(benchmark::State& state) {
    Bench b(static_cast<int>(state.range(0)));
    feedRounds(state, *b.tap, std::array{key(kFree, true), key(kFree, false)});
}

void BM_FiredKeyTarget(benchmark::State& state) {
    Bench b(static_cast<int>(state.range(0)));
    feedRounds(state, *b.tap, std::array{key(kFired, true), key(kFired, false)});
    benchmark::DoNotOptimize(b.events.posted);
}

std::array<platform::Event, 4> pairRound() {
    return {key(kFirst, true), key(kSecond, true), key(kFirst, false), key(kSecond, false)};
}

void BM_SimultaneousPair(benchmark::State& state) {
    Bench b(static_cast<int>(state.range(0)));
    // Time never moves: the cancelled timers must leave the clock at once.
    feedRounds(state, *b.tap, pairRound());
    benchmark::DoNotOptimize(b.clock.pendingCount());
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
    int turns = 0;
    feedRounds(state, *b.tap, pairRound(), [&turns] {
        // The event loop turns now and then, as between a user's keys.
        if (++turns == 1000) {
            QCoreApplication::processEvents();
            turns = 0;
        }
    });
}

BENCHMARK(BM_UnclaimedKey)->Arg(0)->Arg(50)->Arg(500);
BENCHMARK(BM_FiredKeyTarget)->Arg(0)->Arg(50)->Arg(500);
BENCHMARK(BM_SimultaneousPair)->Arg(0)->Arg(50)->Arg(500);
BENCHMARK(BM_SimultaneousPairOnQt)->Arg(0)->Arg(500);

// ---- side by side with keyd (../shared/peer/README.md) -----------------------------------------

// One cycle of the scenario per iteration, the clock moved 10 ms before each event, as keyd's driver
// feeds its core.
void BM_Peer(benchmark::State& state, Peer scenario) {
    PeerTap peer(scenario, static_cast<int>(state.range(0)));
    const long before = varnok::bench::allocations();
    for (auto _ : state) peer.feedCycle([](bool pass) { benchmark::DoNotOptimize(pass); });
    benchmark::DoNotOptimize(peer.events.posted);
    const double perCycle = static_cast<double>(peer.cycle.size());
    state.counters["events_per_iteration"] = perCycle;
    state.counters["allocs/event"] =
        static_cast<double>(varnok::bench::allocations() - before) / (static_cast<double>(state.iterations()) * perCycle);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(peer.cycle.size()));
}

BENCHMARK_CAPTURE(BM_Peer, remapPress, Peer::remapPress)->Arg(0)->Arg(50)->Arg(500);
BENCHMARK_CAPTURE(BM_Peer, remapHold, Peer::remapHold)->Arg(0)->Arg(50)->Arg(500);
BENCHMARK_CAPTURE(BM_Peer, pass, Peer::pass)->Arg(0)->Arg(50)->Arg(500);
BENCHMARK_CAPTURE(BM_Peer, overloadTap, Peer::overloadTap)->Arg(0)->Arg(50)->Arg(500);
BENCHMARK_CAPTURE(BM_Peer, overloadHold, Peer::overloadHold)->Arg(0)->Arg(50)->Arg(500);
BENCHMARK_CAPTURE(BM_Peer, chord, Peer::chord)->Arg(0)->Arg(50)->Arg(500);

} // namespace

BENCHMARK_MAIN();
