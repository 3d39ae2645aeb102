// The palettes' work on the main thread: every change writes the whole file, and a key opens a
// panel (its state, the list built and measured, the panel placed), offscreen; and the panel's
// list painted with an item named with 100 bytes and with 10 MB (under 50 ms at either size). Run
// with --benchmark_repetitions to get medians.

#include "keyboard/FeatureSwitch.h"
#include "launcher/StepRunner.h"
#include "palette/PaletteRunner.h"
#include "palette/PalettesFile.h"
#include "palette/views/PaletteCenter.h"
#include "palette/views/PaletteListView.h"
#include "palette/PaletteState.h"
#include "support/SimulatedDesktop.h"


#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>


namespace {

using namespace varnok;
using Kind = PaletteItem::Kind;

// The header test comes first, so an index divisible by both 10 and 3, such as 30, becomes a
// header and not an open item. With 100 items that gives 10 headers, 30 open items and 60 texts.
KeyPalette palette(int items, int n) {
    KeyPalette p = KeyPalette::make("パレット " + std::to_string(n));
    for (int i = 0; i < items; ++i) {
        if (i % 10 == 0) p.items.push_back(PaletteItem::make(Kind::header, "見出し " + std::to_string(i)));
        else if (i % 3 == 0)
            p.items.push_back(PaletteItem::make(Kind::open, "資料 " + std::to_string(i), {},
                                                {"https://example.com/docs/" + std::to_string(i), "~/Documents/資料"}));
        else
            p.items.push_back(PaletteItem::make(Kind::text, "定型文 " + std::to_string(i),
                                                "お世話になっております。{日時:yyyy年M月d日}の件です。\n" + std::to_string(i)));
    }
    return p;
}

std::vector<KeyPalette> palettes(int count, int items) {
    std::vector<KeyPalette> list;
    for (int n = 0; n < count; ++n) list.push_back(palette(items, n));
    return list;
}

// The store is built from the desktop's platform, so the desktop must stay declared above it:
// members are constructed in this order and destroyed in reverse. The sync mode is set in the
// constructor's body, when the store already exists.
struct Setup {
    testing::SimulatedDesktop desktop{"varnok-bench-palette"};
    Store store{desktop.platform};
    Setup() { desktop.services.defaults.set("syncMode", std::string("local")); }
};

void BM_Save200PalettesOf50(benchmark::State& state) {
    Setup s;
    // Built once, ahead of the loop, so the timing holds only the saving of these 10,000 items, to
    // the same file on each pass.
    const auto list = palettes(200, 50);
    const auto file = palettesFile(s.store);
    for (auto _ : state) savePalettes(s.store, list, file);
}
BENCHMARK(BM_Save200PalettesOf50)->Unit(benchmark::kMillisecond);

void BM_Load200PalettesOf50(benchmark::State& state) {
    Setup s;
    const auto file = palettesFile(s.store);
    // Puts the file in place before the timing starts; each pass then reads this same file.
    savePalettes(s.store, palettes(200, 50), file);
    for (auto _ : state) benchmark::DoNotOptimize(loadPalettes(s.store, file));
}
BENCHMARK(BM_Load200PalettesOf50)->Unit(benchmark::kMillisecond);

// From the key to the placed panel, and closed again outside the timing.
void BM_Open100ItemPalette(benchmark::State& state) {
    Setup s;
    platform::Platform& p = s.desktop.platform;
    FeatureSwitch switches{&s.desktop.services.defaults, &s.desktop.services.env, nullptr};
    StepRunner steps(p);
    PaletteRunner runner({s.desktop.clock, steps, *p.workspace, *p.apps, *p.files});
    PaletteCenter::Services cs{s.desktop.clock, switches, *p.defaults, runner};
    cs.screens = p.screens;
    cs.pointer = p.eventPost;
    cs.windows = p.ownWindows;
    PaletteCenter center(std::move(cs));
    // Kept in a local because the loop opens the palette by the id made here.
    const KeyPalette shown = palette(100, 0);
    center.setPalettes({shown});
    for (auto _ : state) {
        center.toggle(shown.id);
        state.PauseTiming();
        // Without this close, the next toggle would find the panel open and time a closing
        // instead.
        center.close();
        // Runs what is still waiting on the simulated clock while the timing is paused, so nothing
        // left over from this pass is counted in the next opening.
        s.desktop.clock.runPending();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Open100ItemPalette)->Unit(benchmark::kMillisecond);

void BM_PaintAHugeItemName(benchmark::State& state) {
    const std::string huge(static_cast<std::size_t>(state.range(0)), 'x');
    // The text item carries the long string twice, as its name and as its text, so the larger case
    // holds three strings of 10,485,760 bytes (10 << 20) here.
    KeyPalette p = KeyPalette::make("p", {PaletteItem::make(Kind::macro, huge), PaletteItem::make(Kind::text, huge, huge)});
    p.detail = true;
    PaletteState panel(p, {});
    PaletteListView view(panel, {});
    view.show();
    // Handles the events that showing the view has queued, before the first timed pass.
    QApplication::processEvents();
    for (auto _ : state) {
        // Grabbing renders the widget into a new pixmap on every pass, even though nothing in the
        // view has changed.
        QPixmap shown = view.grab();
        benchmark::DoNotOptimize(shown.cacheKey());
    }
}
BENCHMARK(BM_PaintAHugeItemName)->Arg(100)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

} // namespace
