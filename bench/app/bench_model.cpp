// The model started headless on a large configuration (1,000 launcher entries and 1,000 rules in
// the shared folder): the time from creation to loaded, and one poll tick when nothing changed.

#include "app/AppModel.h"
#include "app/Prefs.h"
#include "base/NotificationCenter.h"
#include "base/VirtualClock.h"
#include "keyboard/CapsMapping.h"
#include "keyboard/FeatureSwitch.h"
#include "keyboard/HotKeyCenter.h"
#include "keyboard/KeyTap.h"
#include "keyboard/Launcher.h"
#include "keyboard/StepRunner.h"
#include "platform/Platform.h"
#include "platform/virtual/VirtualDesktop.h"
#include "platform/virtual/VirtualServices.h"
#include "remap/RulesFile.h"
#include "store/Store.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace {

using namespace varnok;
namespace fs = std::filesystem;

fs::path makeRoot() {
    std::string pattern = (fs::temp_directory_path() / "varnok-bench-model-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

struct Desk {
    VirtualClock clock;
    fs::path root = makeRoot();
    platform::VirtualServices services{root};
    platform::VirtualDesktop desktop{clock};
    platform::Platform platform;
    std::unique_ptr<NotificationCenter> center;
    std::unique_ptr<FeatureSwitch> switches;
    std::unique_ptr<Prefs> prefs;
    std::unique_ptr<Store> store;
    std::unique_ptr<KeyTap> tap;
    std::unique_ptr<HotKeyCenter> hotKeys;
    std::unique_ptr<CapsMapping> caps;
    std::unique_ptr<Launcher> launcher;
    std::unique_ptr<StepRunner> steps;

    explicit Desk(int count) {
        services.fill(platform);
        desktop.fill(platform);
        platform.scheduler = &clock;
        center = std::make_unique<NotificationCenter>(clock);
        switches = std::make_unique<FeatureSwitch>(&services.defaults, &services.env, center.get());
        prefs = std::make_unique<Prefs>(services.defaults, *switches, center.get());
        store = std::make_unique<Store>(platform);
        tap = std::make_unique<KeyTap>(platform);
        hotKeys = std::make_unique<HotKeyCenter>(desktop.hotKeys);
        caps = std::make_unique<CapsMapping>(desktop.tools, &services.log, &services.defaults);
        launcher = std::make_unique<Launcher>(platform);
        steps = std::make_unique<StepRunner>(platform);

        services.defaults.set("syncMode", std::string("dropbox"));
        std::vector<LaunchEntry> entries;
        std::vector<RemapRule> rules;
        for (int i = 0; i < count; ++i) {
            LaunchEntry e = LaunchEntry::make("App " + std::to_string(i), "/Applications/App.app", "com.example.app");
            e.key = KeyCombo{static_cast<std::uint32_t>(i % 50), static_cast<std::uint32_t>(0x100 + (i / 50) * 0x200)};
            entries.push_back(std::move(e));
            RemapRule r = RemapRule::make(true, static_cast<std::uint32_t>(i % 120), static_cast<std::uint64_t>(i / 120),
                                          RemapTrigger::press);
            r.target.key = KeyCombo{53, 0};
            rules.push_back(std::move(r));
        }
        const fs::path shared = store->folder(SyncMode::dropbox);
        store->save(entries, shared / "entries.json");
        saveRules(*store, rules, shared / "remap-rules.json");
    }
    ~Desk() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    std::unique_ptr<AppModel> model() {
        AppModel::Services s;
        s.platform = &platform;
        s.store = store.get();
        s.notifications = center.get();
        s.switches = switches.get();
        s.prefs = prefs.get();
        s.keyTap = tap.get();
        s.hotKeys = hotKeys.get();
        s.caps = caps.get();
        s.launcher = launcher.get();
        s.steps = steps.get();
        return std::make_unique<AppModel>(s);
    }
};

void BM_TimeToLoaded(benchmark::State& state) {
    Desk desk(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto model = desk.model();
        model->load();
        benchmark::DoNotOptimize(model->entries.get().size());
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TimeToLoaded)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_QuietPollTick(benchmark::State& state) {
    Desk desk(static_cast<int>(state.range(0)));
    auto model = desk.model();
    model->load();
    for (auto _ : state) desk.clock.advance(AppModel::pollInterval);
    benchmark::DoNotOptimize(model->entries.get().size());
}
BENCHMARK(BM_QuietPollTick)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
