// The clipboard history's work inside the 0.5 s tick and over large files.

#include "clipboard/ClipboardHistory.h"
#include "keyboard/FeatureSwitch.h"
#include "platform/virtual/VirtualImages.h"
#include "support/SampleClips.h"
#include "support/SimulatedDesktop.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace varnok;
namespace T = platform::PasteboardType;

using bench::sampleClips;

// Declaration order carries the lifetimes: switches holds pointers into desktop, and history is
// built from both, so history is declared last and destroyed first. The folder callback captures
// this, so a Setup must stay where it was built.
struct Setup {
    testing::SimulatedDesktop desktop{"varnok-bench-clip"};
    FeatureSwitch switches{&desktop.services.defaults, &desktop.services.env, nullptr};
    std::unique_ptr<ClipboardHistory> history;
    explicit Setup(int entries) {
        desktop.desktop.addEditor();
        history = std::make_unique<ClipboardHistory>(
            ClipboardHistory::services(desktop.platform, switches, [this] { return desktop.root / "config"; }));
        // The limit is set before the first capture, so that the filling below runs with room for
        // 1,000 clips.
        history->settings.modify([](ClipboardSettings& s) { s.maxCount = 1000; });
        history->update();
        // Each clip goes through the simulated pasteboard and its own capture, the same path the
        // timed copies take.
        for (const ClipItem& item : sampleClips(entries, desktop.clock.now())) {
            desktop.desktop.pasteboard.copyFromOtherApp({platform::PasteboardItem{{{T::string, item.text}}}});
            history->capture();
        }
    }
};

// Dedupe, prune, encode and the atomic write of the whole file.
void BM_TextCopyInto1000(benchmark::State& state) {
    // The history is filled to its limit first, so every timed copy meets a full list.
    Setup s(1000);
    int n = 0;
    for (auto _ : state) {
        // The counter makes each text new, "new copy 0" and then "new copy 1", so no copy repeats
        // an earlier one.
        s.desktop.desktop.pasteboard.copyFromOtherApp(
            {platform::PasteboardItem{{{T::string, "new copy " + std::to_string(n++)}}}});
        s.history->capture();
    }
}
BENCHMARK(BM_TextCopyInto1000)->Unit(benchmark::kMillisecond);

void BM_Encode10000(benchmark::State& state) {
    const auto list = sampleClips(10000, 1e9);
    for (auto _ : state) benchmark::DoNotOptimize(ClipHistoryFile::encode(list));
}
BENCHMARK(BM_Encode10000)->Unit(benchmark::kMillisecond);

void BM_Decode10000(benchmark::State& state) {
    // The text is encoded once, so the loop times decoding alone.
    const std::string text = ClipHistoryFile::encode(sampleClips(10000, 1e9));
    for (auto _ : state) benchmark::DoNotOptimize(ClipHistoryFile::decode(text));
}
BENCHMARK(BM_Decode10000)->Unit(benchmark::kMillisecond);

// Decode, PNG, digest and write of a full Retina screen.
void BM_PictureCapture2880x1800(benchmark::State& state) {
    Setup s(0);
    platform::Picture p;
    p.width = 2880;
    p.height = 1800;
    // Four bytes a pixel: 2880 x 1800 x 4 is 20,736,000 bytes.
    p.rgba.resize(static_cast<std::size_t>(p.width * p.height * 4));
    // The first term repeats every 256 bytes; the shifted one changes every 2,048, so that rows
    // are not all one short pattern. Byte 0 is 0 and byte 2048 is 1.
    for (std::size_t i = 0; i < p.rgba.size(); ++i) p.rgba[i] = static_cast<std::uint8_t>((i * 7) ^ (i >> 11));
    int n = 0;
    for (auto _ : state) {
        // Changing one byte gives each iteration a picture that differs from the one before, so
        // its digest is not that of a clip just captured.
        p.rgba[0] = static_cast<std::uint8_t>(n++);
        s.desktop.desktop.pasteboard.copyFromOtherApp(
            {platform::PasteboardItem{{{T::pixels, platform::VirtualImages::pixels(p)}}}});
        s.history->capture();
    }
}
BENCHMARK(BM_PictureCapture2880x1800)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
