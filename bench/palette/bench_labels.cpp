// Laying out wrapping labels, which every page does on each change: the phrase joins and the
// label's size for a width; a wrapping label showing a text of 100 bytes and of 10 MB, painted once
// (the bound: the same at either size, under 50 ms).

#include "look/PhraseBreaks.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"

#include <QPixmap>

#include <benchmark/benchmark.h>

namespace {

using namespace varnok;

const char* kNote = "パレットを出しているとき、名前の頭の文字を打つと、その項目を選べます。";

void BM_PhraseJoins(benchmark::State& state) {
    const QString text = QString::fromUtf8(kNote);
    for (auto _ : state) benchmark::DoNotOptimize(PhraseBreaks::joined(text));
}
BENCHMARK(BM_PhraseJoins);

void BM_LatinTextPassesThrough(benchmark::State& state) {
    const QString text = "Open the settings window and choose a folder";
    for (auto _ : state) benchmark::DoNotOptimize(PhraseBreaks::joined(text));
}
BENCHMARK(BM_LatinTextPassesThrough);

// A new text, then the sizes a layout asks for.
void BM_LabelNewTextAndSizes(benchmark::State& state) {
    ThemeLabel label("", UIType::note(), Theme::sub);
    label.setWordWrap(true);
    int i = 0;
    for (auto _ : state) {
        label.setText(std::string(kNote) + std::to_string(i++));
        benchmark::DoNotOptimize(label.sizeHint());
        benchmark::DoNotOptimize(label.minimumSizeHint());
        benchmark::DoNotOptimize(label.heightForWidth(300));
    }
}
BENCHMARK(BM_LabelNewTextAndSizes);

// The same with Qt's own wrapping label, for comparison.
void BM_QtLabelNewTextAndSizes(benchmark::State& state) {
    QLabel label;
    label.setFont(UIType::note());
    label.setWordWrap(true);
    int i = 0;
    for (auto _ : state) {
        label.setText(QString::fromStdString(std::string(kNote) + std::to_string(i++)));
        benchmark::DoNotOptimize(label.sizeHint());
        benchmark::DoNotOptimize(label.minimumSizeHint());
        benchmark::DoNotOptimize(label.heightForWidth(300));
    }
}
BENCHMARK(BM_QtLabelNewTextAndSizes);

void BM_PaintAHugeLabel(benchmark::State& state) {
    ThemeLabel label(std::string(static_cast<std::size_t>(state.range(0)), 'x'), UIType::note(), Theme::sub);
    label.setWordWrap(true);
    label.resize(400, 300);
    for (auto _ : state) {
        QPixmap shown = label.grab();
        benchmark::DoNotOptimize(shown.cacheKey());
    }
}
BENCHMARK(BM_PaintAHugeLabel)->Arg(100)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

} // namespace
