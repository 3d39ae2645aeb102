// The cursor highlight follows every pointer move: one move of the ring, one move of the spotlight
// over three screens (a new hole on each), and the 0.2 s visibility refresh that changes nothing.

#include "base/VirtualClock.h"
#include "platform/virtual/VirtualScreens.h"
#include "present/views/PresentCursor.h"


#include <benchmark/benchmark.h>


namespace {

using namespace varnok;

struct Highlight {
    explicit Highlight(CursorStyle style) {
        settings.cursor.style = style;
        platform::Display second = screens.list.front(), third = screens.list.front();
        second.id = 2;
        second.frame = {1440, 0, 1920, 1080};
        third.id = 3;
        third.frame = {-1280, 0, 1280, 1024};
        screens.list.push_back(second);
        screens.list.push_back(third);
        CursorServices s;
        s.scheduler = &clock;
        s.settings = &settings;
        s.screens = &screens;
        s.pointer = [] { return platform::Point{720, 450}; };
        cursor = std::make_unique<PresentCursor>(s);
        cursor->start();
    }
    VirtualClock clock;
    PresentSettings settings;
    platform::VirtualScreens screens;
    std::unique_ptr<PresentCursor> cursor;
};

void Move(benchmark::State& state, CursorStyle style) {
    Highlight h(style);
    int step = 0;
    for (auto _ : state) {
        ++step;
        h.cursor->moveTo({100.0 + step % 1200, 100.0 + step % 700});
    }
}
void RingMove(benchmark::State& state) { Move(state, CursorStyle::ring); }
void SpotlightMove(benchmark::State& state) { Move(state, CursorStyle::spotlight); }
BENCHMARK(RingMove)->Unit(benchmark::kMicrosecond);
BENCHMARK(SpotlightMove)->Unit(benchmark::kMicrosecond);

void IdleRefresh(benchmark::State& state) {
    Highlight h(CursorStyle::ring);
    for (auto _ : state) h.cursor->refreshVisibility(true);
}
BENCHMARK(IdleRefresh)->Unit(benchmark::kNanosecond);

} // namespace
