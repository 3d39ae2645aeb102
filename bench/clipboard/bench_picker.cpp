// The clipboard picker over a long history, off-screen: one letter more or less in its filter (the
// shown list, the count, the rows and the preview following it), with a word in hiragana that
// every entry matches only through katakana, and the first letter in a picker opened afresh.

#include "clipboard/ClipboardHistory.h"
#include "clipboard/ClipboardState.h"
#include "clipboard/views/ClipboardListView.h"
#include "keyboard/FeatureSwitch.h"
#include "support/SampleClips.h"
#include "support/SimulatedDesktop.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace varnok;

using bench::sampleClips;

struct Picker {
    testing::SimulatedDesktop desktop{"varnok-bench-picker"};
    FeatureSwitch switches{&desktop.services.defaults, &desktop.services.env, nullptr};
    std::unique_ptr<ClipboardHistory> history;
    std::unique_ptr<ClipboardState> state;
    std::unique_ptr<ClipboardListView> view;

    explicit Picker(int entries) {
        history = std::make_unique<ClipboardHistory>(
            ClipboardHistory::services(desktop.platform, switches, [this] { return desktop.root / "config"; }));
        history->update();
        history->items.set(sampleClips(entries, desktop.clock.now()));
        open();
    }
    void open() {
        view.reset();
        state = std::make_unique<ClipboardState>(*history);
        view = std::make_unique<ClipboardListView>(*state, *history, [](const ClipItem&) {}, [] {},
                                                   [this] { return desktop.clock.now(); });
        view->resize(720, 440);
        view->show();
        QApplication::processEvents();
    }
};

void Keystroke(benchmark::State& state) {
    Picker picker(static_cast<int>(state.range(0)));
    // Typed once before: the entries' texts are folded already.
    picker.state->query.set("こぴー");
    QApplication::processEvents();
    bool longer = false;
    for (auto _ : state) {
        picker.state->query.set(longer ? "こぴー 99" : "こぴー 9");
        QApplication::processEvents();
        longer = !longer;
    }
    state.counters["shown"] = double(picker.state->shown().size());
}
BENCHMARK(Keystroke)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void FirstLetterOfAFreshPicker(benchmark::State& state) {
    Picker picker(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        picker.open();
        state.ResumeTiming();
        picker.state->query.set("1");
        QApplication::processEvents();
    }
}
BENCHMARK(FirstLetterOfAFreshPicker)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
