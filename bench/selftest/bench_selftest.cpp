// The self-test at the sizes that matter: one result added to a window of 500 rows with the view
// updated, the event string of one key, and the report of 2,000 lines written to a file.

#include "base/Files.h"
#include "selftest/EventString.h"
#include "selftest/Report.h"
#include "selftest/views/SelfTestView.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

namespace {

using namespace varnok;

void AddToFullWindow(benchmark::State& state) {
    SelfTestState st;
    SelfTestView view(st, {});
    for (int i = 0; i < 500; ++i) st.add(i % 7 != 0, "かな入力: a を押すと a が出る " + std::to_string(i));
    QCoreApplication::processEvents();
    int n = 0;
    for (auto _ : state) {
        st.add(true, "追加の結果 " + std::to_string(n++));
        st.step.set(*st.step + 1);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(AddToFullWindow)->Unit(benchmark::kMillisecond)->Iterations(200);

void KeyEventString(benchmark::State& state) {
    platform::Event e;
    e.type = platform::EventType::keyDown;
    e.keyCode = 37;
    e.characters = "l";
    e.flags = platform::EventFlags::control | platform::EventFlags::option;
    for (auto _ : state) benchmark::DoNotOptimize(SelfTest::eventString(e));
}
BENCHMARK(KeyEventString)->Unit(benchmark::kMicrosecond);

void WriteReport(benchmark::State& state) {
    std::vector<std::string> lines;
    for (int i = 0; i < 2000; ++i)
        lines.push_back(SelfTest::resultLine("キーの確認 " + std::to_string(i), i % 9 != 0, std::string("期待: ↓a#0")));
    const auto file = std::filesystem::temp_directory_path() / ("varnok-bench-report-" + std::to_string(::getpid()));
    for (auto _ : state) writeFileAtomically(file, SelfTest::reportText(lines));
    std::filesystem::remove(file);
}
BENCHMARK(WriteReport)->Unit(benchmark::kMillisecond);

} // namespace
