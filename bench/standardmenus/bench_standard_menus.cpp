// Opening the change history: the parse of a long file and the window over a long history.

#include "standard-menus/ReleaseNotes.h"
#include "standard-menus/views/ReleaseNotesWindow.h"

#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace varnok::StandardMenus;

// A history of `lines` lines in the shipped file's mix: a version heading, a lead and items.
std::string history(int lines) {
    std::string text = "# 改定履歴\n\n<!-- 説明 -->\n";
    for (int i = 0; i < lines; ++i) {
        if (i % 10 == 0) text += "## 0." + std::to_string(1000 - i / 10) + ".0（2026年12月17日）\n";
        else if (i % 10 == 1) text += "ヘルプと問い合わせの窓口がヘルプメニューにそろいました。\n";
        else text += "- ヘルプは専用のウインドウで開きます。ヘルプ内のリンクはそのウインドウで、それ以外のリンクはブラウザで開きます。\n";
    }
    return text;
}

void BM_ParseReleaseNotes(benchmark::State& state) {
    const std::string text = history(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(parseReleaseNotes(text));
}
BENCHMARK(BM_ParseReleaseNotes)->Arg(5000)->Unit(benchmark::kMillisecond);

// Built, laid out at the window's width and drawn once, as opening it does.
void BM_ReleaseNotesWindow(benchmark::State& state) {
    const auto lines = parseReleaseNotes(history(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        ReleaseNotesWindow window(Palette{}, lines);
        window.view().document()->setTextWidth(window.view().viewport()->width());
        benchmark::DoNotOptimize(window.view().document()->size());
        benchmark::DoNotOptimize(window.grab());
    }
}
BENCHMARK(BM_ReleaseNotesWindow)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
