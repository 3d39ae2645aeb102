// Reading the large documents at start-up: a compact cache and a pretty macros file of 1,000 macros
// whose steps have some thirty short keys each and some Japanese text.
#include "base/Json.h"
#include "base/JsonText.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace varnok;

Json step(int i) {
    return {
        {"appPath", "/usr/share/applications/org.example.App.desktop"},
        {"bundleID", "org.example.App"},
        {"clicks", i % 3},
        {"count", i},
        {"days", Json::array({1, 2, 3})},
        {"dest", ""},
        {"dx", -i},
        {"dy", i * 2},
        {"end", "終わり"},
        {"find", "検索 " + std::to_string(i)},
        {"id", "0D6E1A10-0000-4000-8000-" + std::to_string(100000000000 + i)},
        {"keepGoing", i % 2 == 0},
        {"kind", "text"},
        {"macs", Json::array()},
        {"memo", "手順 {日時:yyyy-MM-dd} " + std::to_string(i)},
        {"menu", Json::array({"ファイル", "保存"})},
        {"mode", "paste"},
        {"newWindow", false},
        {"off", false},
        {"otherwise", Json::array()},
        {"path", "/home/user/Documents/note.txt"},
        {"replace", "置換\t\"引用\""},
        {"seconds", 0.25},
        {"spot", "center"},
        {"start", ""},
        {"text", "Hello, world! こんにちは、世界 " + std::to_string(i)},
        {"then", Json::array()},
        {"urls", Json::array({"https://example.com/a/b?c=d"})},
        {"varName", "x"},
    };
}

// Eight steps a macro: about 5 MB compact, 8 MB pretty.
Json macros() {
    Json list = Json::array();
    for (int m = 0; m < 1000; ++m) {
        Json steps = Json::array();
        for (int i = 0; i < 8; ++i) steps.push_back(step(m * 8 + i));
        list.push_back({
            {"group", "グループ " + std::to_string(m % 10)},
            {"id", "5A1B2C3D-0000-4000-8000-" + std::to_string(100000000000 + m)},
            {"name", "マクロ " + std::to_string(m)},
            {"steps", std::move(steps)},
            {"triggers", Json::array()},
        });
    }
    return list;
}

const std::string& compactText() {
    static const std::string text = macros().dump();
    return text;
}

const std::string& prettyText() {
    static const std::string text = macros().dump(2);
    return text;
}

// The cache as the program reads it: the quick reader into values.
void BM_ParseCompact(benchmark::State& state) {
    const std::string& text = compactText();
    for (auto _ : state) benchmark::DoNotOptimize(parseJson(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseCompact)->Unit(benchmark::kMillisecond);

// Token by token, as the macros reader goes: every key and string read, nothing built.
void cursorSkip(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        JsonCursor c(text);
        if (!c.skip() || !c.atEnd()) state.SkipWithError("refused");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
void BM_CursorCompact(benchmark::State& state) { cursorSkip(state, compactText()); }
void BM_CursorPretty(benchmark::State& state) { cursorSkip(state, prettyText()); }
BENCHMARK(BM_CursorCompact)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CursorPretty)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
