// The tap's decision per event, with 0, 50 and 500 rules on other keys: a key no rule takes, a key
// that fires a key target, and a simultaneous pair. Run with --benchmark_repetitions to get medians.

#include "base/VirtualClock.h"
#include "keyboard/KeyTap.h"

#include <benchmark/benchmark.h>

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
    int turns = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(b.tap->handle(firstDown));
        benchmark::DoNotOptimize(b.tap->handle(secondDown));
        benchmark::DoNotOptimize(b.tap->handle(firstUp));
        benchmark::DoNotOptimize(b.tap->handle(secondUp));
        if (++turns == 1000) {
            // Cancelled timers pile up in the clock until it turns.
            state.PauseTiming();
            b.clock.runPending();
            turns = 0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * 4);
}

BENCHMARK(BM_UnclaimedKey)->Arg(0)->Arg(50)->Arg(500)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_FiredKeyTarget)->Arg(0)->Arg(50)->Arg(500)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SimultaneousPair)->Arg(0)->Arg(50)->Arg(500)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
