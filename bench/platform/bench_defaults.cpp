// The user defaults file on Linux with the macros cache in it (1,000 macros, about 4 MB of base64):
// what a turn's write costs the main thread, what the write on the background queue costs, and
// what reading a cache back costs at start-up.

#include "base/Files.h"
#include "base/Scheduler.h"
#include "platform/qt/DesktopUserDefaults.h"
#include "platform/virtual/VirtualServices.h"
#include "support/BenchFolder.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace varnok;
namespace fs = std::filesystem;

// Holds the background jobs, so that the main thread's share is measured alone.
class HeldScheduler final : public Scheduler {
public:
    TimePoint now() const override { return 0; }
    void post(Fn fn) override { posts.push_back(std::move(fn)); }
    Timer after(double, Fn) override { return {}; }
    Timer every(double, Fn) override { return {}; }
    void background(const std::string&, Fn job, Fn done) override { jobs.emplace_back(std::move(job), std::move(done)); }
    void runPosts() {
        auto now = std::move(posts);
        posts.clear();
        for (auto& fn : now) fn();
    }
    std::vector<Fn> posts;
    std::vector<std::pair<Fn, Fn>> jobs;
};

const std::string& cache() {
    static const std::string bytes = [] {
        std::string s;
        for (int i = 0; s.size() < 3'000'000; ++i) s += R"({"id":"0D6E1A10-0000-4000-8000-000000000001","name":"マクロ )" + std::to_string(i) + "\"},";
        return s;
    }();
    return bytes;
}

struct Folder {
    fs::path root = bench::freshFolder("varnok-bench-defaults");
    platform::VirtualSystemLog log;
    ~Folder() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

// One edit's turn on the main thread: the cache stored, the turn's end hands the values over.
void BM_DefaultsTurnMainThread(benchmark::State& state) {
    Folder f;
    HeldScheduler scheduler;
    platform::DesktopUserDefaults d(f.root, "own", "own", f.log);
    d.coalesceOn(scheduler);
    int n = 0;
    for (auto _ : state) {
        d.setData("macros", cache());
        d.set("n", ++n);
        scheduler.runPosts();
        state.PauseTiming();
        scheduler.jobs.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DefaultsTurnMainThread)->Unit(benchmark::kMillisecond);

// The write itself, which ran on the main thread at every turn's end before.
void BM_DefaultsTurnWrite(benchmark::State& state) {
    Folder f;
    HeldScheduler scheduler;
    platform::DesktopUserDefaults d(f.root, "own", "own", f.log);
    d.coalesceOn(scheduler);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        d.setData("macros", cache());
        d.set("n", ++n);
        scheduler.runPosts();
        state.ResumeTiming();
        for (auto& [job, done] : scheduler.jobs) {
            job();
            done();
        }
        scheduler.jobs.clear();
    }
}
BENCHMARK(BM_DefaultsTurnWrite)->Unit(benchmark::kMillisecond);

// A cache of 6 MB, 8 MB of base64, decoded as start-up reads it; every byte value occurs.
void BM_DefaultsReadData(benchmark::State& state) {
    Folder f;
    platform::DesktopUserDefaults d(f.root, "own", "own", f.log);
    std::string bytes(6'000'000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 + (i >> 9));
    d.setData("macros", bytes);
    for (auto _ : state) benchmark::DoNotOptimize(d.data("macros"));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DefaultsReadData)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
