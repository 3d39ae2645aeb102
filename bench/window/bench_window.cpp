// The drag tap's cost per mouse event: a move with no mode while hover is on (every pointer move
// while the feature is on), a move during a hover drag (the lock, the hand-over, a queued step), one
// pump applying a point on the simulated desktop, and one grab. Run with --benchmark_repetitions to
// get medians.

#include "support/Allocations.h"
#include "support/WindowDragRig.h"

#include <benchmark/benchmark.h>


namespace {

using namespace varnok;
using platform::Event;
using platform::EventType;

struct Rig : bench::WindowDragRig {
    platform::AXElement win;

    Rig() {
        desktop.addEditor();
        platform::VirtualWindow w;
        w.bundleID = platform::VirtualDesktop::kEditorBundleID;
        w.frame = {300, 300, 600, 400};
        win = desktop.axWindows.addWindow(w);
        WindowSettings s;
        s.move = true;
        drag.configure(s);
    }
    static Event moved(double x, double y, std::uint64_t flags) {
        Event e;
        e.type = EventType::mouseMoved;
        e.location = {x, y};
        e.flags = flags;
        return e;
    }
};

constexpr std::uint64_t kMoveFlags = platform::EventFlags::control | platform::EventFlags::shift;

void report(benchmark::State& state, long before) {
    state.counters["allocations/event"] =
        benchmark::Counter(double(varnok::bench::allocations() - before), benchmark::Counter::kAvgIterations);
}

void MoveWithoutMode(benchmark::State& state) {
    Rig rig;
    Event e = Rig::moved(500, 400, 0);
    const long before = varnok::bench::allocations();
    for (auto _ : state) benchmark::DoNotOptimize(rig.drag.handle(e));
    report(state, before);
}
BENCHMARK(MoveWithoutMode);

void MoveDuringHoverDrag(benchmark::State& state) {
    Rig rig;
    Event start = Rig::moved(500, 400, kMoveFlags);
    rig.drag.handle(start);
    rig.clock.runPending();
    double x = 500;
    const long before = varnok::bench::allocations();
    for (auto _ : state) {
        Event e = Rig::moved(x += 0.25, 400, kMoveFlags);
        benchmark::DoNotOptimize(rig.drag.handle(e));
        state.PauseTiming();
        rig.clock.runPending();
        state.ResumeTiming();
    }
    report(state, before);
}
BENCHMARK(MoveDuringHoverDrag);

// The handed-over point applied: a position write on the simulated desktop.
void PumpAppliesAPoint(benchmark::State& state) {
    Rig rig;
    Event start = Rig::moved(500, 400, kMoveFlags);
    rig.drag.handle(start);
    rig.clock.runPending();
    double x = 500;
    for (auto _ : state) {
        state.PauseTiming();
        Event e = Rig::moved(x += 0.25, 400, kMoveFlags);
        rig.drag.handle(e);
        state.ResumeTiming();
        rig.clock.runPending();
    }
}
BENCHMARK(PumpAppliesAPoint);

void BeginGrab(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) {
        Event down = Rig::moved(500, 400, kMoveFlags);
        down.type = EventType::leftMouseDown;
        benchmark::DoNotOptimize(rig.drag.handle(down));
        state.PauseTiming();
        Event up = down;
        up.type = EventType::leftMouseUp;
        rig.drag.handle(up);
        rig.clock.runPending();
        rig.desktop.axWindows.edit(rig.win, [](platform::VirtualWindow& w) { w.frame = {300, 300, 600, 400}; });
        rig.desktop.axWindows.clearFrameWrites();
        state.ResumeTiming();
    }
}
BENCHMARK(BeginGrab);

} // namespace

BENCHMARK_MAIN();
