// Claude Code's output is read on the main thread as it comes: the helper's line splitting over a
// run's worth of short lines, and the reading of one large result line. Run with
// --benchmark_repetitions to get medians.

#include "claude/ClaudeEvent.h"
#include "claude/ClaudeHelper.h"

#include "support/Counted.h"

#include <benchmark/benchmark.h>

#include <map>

#include <string>
#include <unistd.h>

namespace {

using namespace varnok;

// A run that never ends: the helper only takes chunks.
struct Quiet final : platform::Processes {
    platform::DetachedStart startDetached(const platform::ProcessRequest&) override { return {0, "not here"}; }
    Id start(const platform::ProcessRequest&, std::function<void(platform::ProcessEnd)>) override { return 1; }
    void signal(Id, int) override {}
    void abandonPipes(Id) override {}
    bool running(Id) const override { return true; }
    int ownId() const override { return 1; }
    std::map<std::string, std::string> ownEnvironment() const override { return {}; }
};

// At 1,000 and 10,000 lines, for the growth.
void BM_TakeShortLines(benchmark::State& state) {
    std::string stream;
    for (int i = 0; i < state.range(0); ++i)
        stream += R"({"type":"assistant","message":{"content":[{"type":"tool_use","name":"Read","input":{"file_path":"/d/)" +
                  std::to_string(i) + R"(.json"}}]}})" + "\n";
    Quiet processes;
    ClaudeServices s;
    s.processes = &processes;
    s.executable = [](const std::filesystem::path&) { return true; };
    s.workFolder = std::filesystem::temp_directory_path() / ("varnok-bench-claude-" + std::to_string(::getpid()));
    ClaudeHelper helper(s);
    helper.start(ClaudeTask::build("x"));
    constexpr std::size_t chunk = 64 * 1024;
    for (auto _ : state) {
        bench::countedPart([&] {
            for (std::size_t at = 0; at < stream.size(); at += chunk) helper.take(std::string_view(stream).substr(at, chunk));
        });
        benchmark::DoNotOptimize(helper.status.get().size());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.size()));
    std::error_code ec;
    std::filesystem::remove(s.workFolder, ec);
}
BENCHMARK(BM_TakeShortLines)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ParseLargeResult(benchmark::State& state) {
    std::string text;
    while (text.size() < 1000000) text += "下書きを作りました。 \\\"引用\\\" と改行\\n";
    const std::string line = R"({"type":"result","subtype":"success","is_error":false,"result":")" + text +
                             R"(","total_cost_usd":0.1234})";
    for (auto _ : state) benchmark::DoNotOptimize(ClaudeEvent::parse(line));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(line.size()));
}
BENCHMARK(BM_ParseLargeResult)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
