// The setting-draft check runs on the main thread for every changed draft at the folder's poll and
// after each adoption: a large draft against a large configuration, its merge, and one source-key
// text. Run with --benchmark_repetitions to get medians.

#include "base/Files.h"
#include "base/Json.h"
#include "claude/SettingCheck.h"
#include "support/BenchFolder.h"

#include <benchmark/benchmark.h>

#include <map>

namespace {

using namespace varnok;
namespace fs = std::filesystem;

const std::string letters = "abcdefghijklmnopqrstuvwxyz";

// Stands for the user's existing settings that a draft is checked against. Names matter here:
// largeDraft refers to macros as "マクロ " plus a number and to the two installed apps, so changes to
// names or counts must be made in both.
SettingCheck::Context largeContext() {
    SettingCheck::Context c;
    for (int i = 0; i < 1000; ++i) {
        Macro m;
        m.name = "マクロ " + std::to_string(i);
        c.macros.push_back(std::move(m));
        RemapRule r = RemapRule::make(true, static_cast<std::uint32_t>(i % 120), static_cast<std::uint64_t>(i / 120),
                                      RemapTrigger::press);
        c.rules.push_back(std::move(r));
        LaunchEntry e = LaunchEntry::make("App " + std::to_string(i), "/Applications/App.app", "com.example.app");
        // Remainder and quotient together keep the combinations distinct: i = 25 gives 25 and
        // 0x100, i = 75 gives 25 and 0x300.
        e.key = KeyCombo{static_cast<std::uint32_t>(i % 50), static_cast<std::uint32_t>(0x100 + (i / 50) * 0x200)};
        c.entries.push_back(std::move(e));
    }
    for (int p = 0; p < 100; ++p) {
        KeyPalette palette = KeyPalette::make("パレット " + std::to_string(p));
        for (int i = 0; i < 40; ++i)
            palette.items.push_back(PaletteItem::make(PaletteItem::Kind::text, "定型文 " + std::to_string(i), "本文"));
        c.palettes.push_back(std::move(palette));
    }
    // Static, because the lambda below uses it without capturing it and is called after this
    // function has returned.
    static const std::map<std::string, fs::path> installed{{"com.example.app", "/Applications/App.app"},
                                                           {"com.apple.mail", "/System/Applications/Mail.app"}};
    c.appURL = [](const std::string& id) -> std::optional<fs::path> {
        auto it = installed.find(id);
        // An unknown id yields no path; the draft names only the two ids in the map.
        if (it == installed.end()) return std::nullopt;
        return it->second;
    };
    return c;
}

// 200 rules (texts, macros and palettes by name, key steps), 20 palettes of 40 items and 200
// entries.
std::string largeDraft() {
    Json rules = Json::array(), palettes = Json::array(), entries = Json::array();
    for (int i = 0; i < 200; ++i) {
        // Since 26 is even, the letter also fixes the modifiers, so 26 different keys occur: rule
        // 0 and rule 26 both get cmd+shift+a, and rule 1 gets ctrl+opt+b.
        const std::string key = std::string(i % 2 ? "ctrl+opt+" : "cmd+shift+") + letters[static_cast<std::size_t>(i % 26)];
        Json target;
        switch (i % 4) {
        case 0: target = {{"kind", "text"}, {"text", "{日時:yyyy-MM-dd} の報告 " + std::to_string(i)}}; break;
        // The highest number asked for is 591, at i = 197, so every macro named here exists among
        // the context's 1,000.
        case 1: target = {{"kind", "macro"}, {"macro", "マクロ " + std::to_string(i * 3)}}; break;
        // These palettes are not in the context; they are the ones the same draft defines further
        // down, numbered 0 to 19.
        case 2: target = {{"kind", "palette"}, {"palette", "下書きのパレット " + std::to_string(i % 20)}}; break;
        default:
            target = {{"kind", "steps"},
                      {"steps", Json::array({Json{{"key", "cmd+a"}}, Json{{"text", "「"}}, Json{{"seconds", 0.1}}})}};
        }
        rules.push_back({{"key", key}, {"apps", Json::array({"com.apple.mail"})}, {"do", target}});
        // Letter and tap repeat together only every 78 entries: entries 0 and 26 share a key, but
        // the first is double and the second single.
        entries.push_back({{"app", i % 2 ? "com.apple.mail" : "com.example.app"},
                           {"key", "ctrl+opt+shift+" + std::string(1, letters[static_cast<std::size_t>(i % 26)])},
                           {"tap", i % 3 ? "single" : "double"}});
    }
    for (int p = 0; p < 20; ++p) {
        Json items = Json::array();
        // Items 0, 10, 20 and 30 of each palette point to macros of the context, the other 36 hold
        // plain text.
        for (int i = 0; i < 40; ++i)
            items.push_back(i % 10 == 0 ? Json{{"macro", "マクロ " + std::to_string(i)}}
                                        : Json{{"title", "文 " + std::to_string(i)}, {"text", "お世話になっております。"}});
        palettes.push_back({{"name", "下書きのパレット " + std::to_string(p)}, {"items", items}});
    }
    return prettyJson(Json{{"note", "大きな下書き"}, {"rules", rules}, {"palettes", palettes}, {"entries", entries}});
}

struct Fixture {
    Fixture() : context(largeContext()), folder(bench::freshFolder("bench-setting-draft")), file(folder / "large.json") {
        writeFileAtomically(file, largeDraft());
    }
    ~Fixture() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    // Members are initialised in declaration order, and file is built from folder, so folder has
    // to stay above it.
    SettingCheck::Context context;
    fs::path folder;
    fs::path file;
};

Fixture& fixture() {
    // Built on the first call, which both users make before their loop, and then shared; the
    // folder is removed when the static is destroyed at program exit.
    static Fixture f;
    return f;
}

void BM_LoadLargeDraft(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        SettingDraft d = SettingCheck::load(f.file, f.context);
        // Guards the measurement: a draft with problems would not be the work meant to be timed.
        // The 200 is the number of rules largeDraft writes, so the two must change together.
        if (!d.problems.empty() || d.rules.size() != 200) state.SkipWithError("the draft does not check clean");
        benchmark::DoNotOptimize(d);
    }
}
BENCHMARK(BM_LoadLargeDraft)->Unit(benchmark::kMillisecond);

void BM_ApplyLargeDraft(benchmark::State& state) {
    Fixture& f = fixture();
    // Loading is done once outside the loop, leaving only the merge in the timing.
    const SettingDraft d = SettingCheck::load(f.file, f.context);
    for (auto _ : state) {
        auto lists = d.applied(f.context.rules, f.context.palettes, f.context.entries);
        benchmark::DoNotOptimize(lists);
    }
}
BENCHMARK(BM_ApplyLargeDraft)->Unit(benchmark::kMillisecond);

void BM_ParseFrom(benchmark::State& state) {
    for (auto _ : state) {
        auto key = SettingCheck::parseFrom("ctrl+shift+t");
        benchmark::DoNotOptimize(key);
    }
}
BENCHMARK(BM_ParseFrom);

} // namespace

BENCHMARK_MAIN();
