// The drawing at the sizes that matter: one drag step of a pen over a full Retina canvas holding
// many finished strokes, the finished strokes' picture rebuilt, one eraser step, and the PNG of a
// full board.

#include "present/DrawDocument.h"
#include "present/views/DrawCanvasView.h"

#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

namespace {

using namespace varnok;

constexpr double kWidth = 1440, kHeight = 900, kScale = 2;

std::vector<DrawStroke> strokes(int count, int points) {
    std::vector<DrawStroke> out;
    out.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        DrawStroke s;
        s.tool = DrawTool::pen;
        s.color = 0xE53935;
        s.width = 4;
        const double y = 20 + (i * 7) % 860, x0 = 20 + (i * 13) % 600;
        for (int k = 0; k < points; ++k) s.points.push_back({x0 + k * 3.0, y + 10 * std::sin(k / 5.0)});
        out.push_back(std::move(s));
    }
    return out;
}

// mouseDragged's work: one point more on the live stroke, then the part of the screen it changed.
void DragStep(benchmark::State& state) {
    DrawCanvasView canvas(QSize(static_cast<int>(kWidth), static_cast<int>(kHeight)), {0, 0}, kScale);
    canvas.render(strokes(static_cast<int>(state.range(0)), 20));
    QImage screen(static_cast<int>(kWidth * kScale), static_cast<int>(kHeight * kScale),
                  QImage::Format_ARGB32_Premultiplied);
    screen.setDevicePixelRatio(kScale);
    DrawStroke live;
    live.tool = DrawTool::pen;
    live.color = 0x1E88E5;
    live.width = 4;
    live.points = {{100, 450}};
    int step = 0;
    for (auto _ : state) {
        if (live.points.size() > 400) live.points.resize(1);
        ++step;
        live.points.push_back({100 + (step % 400) * 3.0, 450 + 40 * std::sin(step / 9.0)});
        const QRect dirty = canvas.renderLive(live);
        QPainter p(&screen);
        p.setClipRect(dirty);
        canvas.paintShown(p);
    }
}
BENCHMARK(DragStep)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

void CacheRebuild(benchmark::State& state) {
    DrawCanvasView canvas(QSize(static_cast<int>(kWidth), static_cast<int>(kHeight)), {0, 0}, kScale);
    const auto list = strokes(1000, 20);
    for (auto _ : state) canvas.render(list);
}
BENCHMARK(CacheRebuild)->Unit(benchmark::kMillisecond);

void EraserStep(benchmark::State& state) {
    DrawDocument doc(strokes(1000, 200));
    for (auto _ : state) benchmark::DoNotOptimize(doc.erase({1400, 890}, 8, true));
}
BENCHMARK(EraserStep)->Unit(benchmark::kMillisecond);

void BoardPng(benchmark::State& state) {
    DrawCanvasView canvas(QSize(static_cast<int>(kWidth), static_cast<int>(kHeight)), {0, 0}, kScale);
    canvas.setGround(DrawGround{Qt::white, std::nullopt, false});
    canvas.setPattern(BoardPattern::grid, false);
    canvas.render(strokes(50, 40));
    for (auto _ : state) benchmark::DoNotOptimize(canvas.pngData());
}
BENCHMARK(BoardPng)->Unit(benchmark::kMillisecond);

} // namespace
