// Finding a picture on the screen: a 100 × 40 template in a 2880 × 1800 screenshot with the gray
// copies, the shrinking and both passes (the bound: under 50 ms median); the early stop's
// worst case, a uniform screen and a template one level off, where no row ever ends a position
// early; and the gray copy of the screenshot alone. Run with --benchmark_repetitions to get medians.

#include "macro/MacroImage.h"

#include <benchmark/benchmark.h>

namespace {

using namespace varnok;

platform::Picture noise(std::int64_t w, std::int64_t h, std::uint32_t seed) {
    platform::Picture p{w, h, {}};
    p.rgba.reserve(static_cast<std::size_t>(w * h * 4));
    for (std::int64_t i = 0; i < w * h; ++i) {
        seed = seed * 1664525u + 1013904223u;
        p.rgba.insert(p.rgba.end(), {std::uint8_t(seed >> 24), std::uint8_t(seed >> 16), std::uint8_t(seed >> 8), 255});
    }
    return p;
}

platform::Picture uniform(std::int64_t w, std::int64_t h, std::uint8_t level) {
    return {w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w * h * 4), level)};
}

platform::Picture cut(const platform::Picture& p, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
    platform::Picture out{w, h, {}};
    for (std::int64_t r = 0; r < h; ++r) {
        auto from = p.rgba.begin() + ((y + r) * p.width + x) * 4;
        out.rgba.insert(out.rgba.end(), from, from + w * 4);
    }
    return out;
}

void FindTemplateInScreenshot(benchmark::State& state) {
    const platform::Picture screen = noise(2880, 1800, 11);
    const platform::Picture templ = cut(screen, 1733, 911, 100, 40);
    for (auto _ : state) {
        const auto s = GrayImage::from(screen);
        const auto t = GrayImage::from(templ);
        auto m = MacroImage::match(*s, *t);
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(FindTemplateInScreenshot)->Unit(benchmark::kMillisecond);

void EarlyStopWorstCase(benchmark::State& state) {
    const auto s = GrayImage::from(uniform(2880, 1800, 100));
    const auto t = GrayImage::from(uniform(100, 40, 101));
    for (auto _ : state) {
        auto m = MacroImage::match(*s, *t);
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(EarlyStopWorstCase)->Unit(benchmark::kMillisecond);

void GrayCopyOfScreenshot(benchmark::State& state) {
    const platform::Picture screen = noise(2880, 1800, 5);
    for (auto _ : state) {
        auto g = GrayImage::from(screen);
        benchmark::DoNotOptimize(g);
    }
}
BENCHMARK(GrayCopyOfScreenshot)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
