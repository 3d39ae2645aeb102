// Text helpers run for every typed or pasted text: counting and cutting must stay cheap.
#include "base/Text.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string sample(int repeats) {
    std::string s;
    // The text mixes cases where code points and visible characters differ: the family emoji is
    // five code points joined into one grapheme, and か followed by U+3099 is two that show as one.
    // Each emoji person also takes two UTF-16 units, while the kana and kanji take one.
    for (int i = 0; i < repeats; ++i) s += "日本語のテキスト abc \U0001F469\u200D\U0001F469\u200D\U0001F467 か\u3099 ";
    return s;
}

void GraphemeCount(benchmark::State& state) {
    const std::string text = sample(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(varnok::graphemeCount(text));
}
BENCHMARK(GraphemeCount)->Arg(1)->Arg(100);

void Utf16Runs(benchmark::State& state) {
    const std::string text = sample(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(varnok::utf16Runs(text));
}
BENCHMARK(Utf16Runs)->Arg(1)->Arg(100);

void RegexSearch(benchmark::State& state) {
    // Compiled once before the loop, so only the search is timed. The pattern matches "テキスト abc",
    // which every repeat of the sample contains.
    const auto re = varnok::Regex::compile(R"(テキスト\s+\w+)");
    const std::string text = sample(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(re->search(text));
}
BENCHMARK(RegexSearch)->Arg(1)->Arg(100);

void FormatDate(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(varnok::formatDate(1767603600.0, "y年M月d日 H:mm", "ja_JP", "Asia/Tokyo"));
}
BENCHMARK(FormatDate);

} // namespace

BENCHMARK_MAIN();
