// The live window checks' cost per pointer event: one dragged event of a ⌃⇧ drag, made as the
// self-test makes it and posted into the simulated desktop, through the session tap of the real
// window drag (its decision) and its queue (the frame write on the test window). 80 arrive a
// second, so one must stay well under 12 ms; the aim is under 1 ms. Run with
// --benchmark_repetitions to get medians.

#include "selftest/PointerGestures.h"
#include "support/WindowDragRig.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

using namespace varnok;
using platform::EventType;

struct Rig : bench::WindowDragRig {
    std::filesystem::path file = std::filesystem::temp_directory_path() / "varnok-bench-window-live.txt";
    std::int32_t pid = desktop.testWindows.start(file).pid;
    platform::Rect frame = desktop.axWindows.window(*desktop.testWindows.windowOf(pid))->frame;

    Rig() {
        // As the running program keeps its desktop.
        desktop.historyLimit = platform::VirtualDesktop::kRunningHistoryLimit;
        desktop.keepsJournal = false;
        WindowSettings s;
        s.move = true;
        s.resize = true;
        s.snap = false;
        drag.configure(s);
    }
    ~Rig() {
        desktop.testWindows.stop(pid);
        std::error_code ec;
        std::filesystem::remove(file, ec);
    }
};

constexpr std::uint64_t kMoveFlags = 0x60000;

void DragEventThroughTheWindowDrag(benchmark::State& state) {
    Rig rig;
    const platform::Point mid{rig.frame.x + rig.frame.width / 2, rig.frame.y + rig.frame.height / 2};
    SelfTest::postMouse(rig.desktop, EventType::mouseMoved, mid, 0);
    SelfTest::postMouse(rig.desktop, EventType::leftMouseDown, mid, kMoveFlags);
    rig.clock.runPending();
    double dx = 0;
    for (auto _ : state) {
        dx = dx >= 76 ? 0 : dx + 4;
        SelfTest::postMouse(rig.desktop, EventType::leftMouseDragged, {mid.x + dx, mid.y}, kMoveFlags);
        rig.clock.runPending();
    }
    SelfTest::postMouse(rig.desktop, EventType::leftMouseUp, mid, kMoveFlags);
    rig.clock.runPending();
    if (rig.drag.swallowed < 2) state.SkipWithError("the drag did not take the events");
}
BENCHMARK(DragEventThroughTheWindowDrag);

} // namespace

BENCHMARK_MAIN();
