#pragma once
// Recording stand-ins for what the model reaches of the macro machinery (the engine, the history,
// and the history), and the plug that puts them into a core.

#include "app/FeaturePlug.h"
#include "links/ModelLinks.h"

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace varnok::testing {

struct FakeMacroEngine final : MacroEngine {
    std::vector<std::vector<Macro>> lists;
    std::vector<std::pair<std::string, std::string>> runs;   // name, trigger
    std::function<void(const std::string&)> onFailure;
    void setMacros(const MacroSeries& macros) override { lists.push_back(macros.toVector()); }
    void run(const Macro& macro, const std::string& trigger) override { runs.emplace_back(macro.name, trigger); }
    // Runs with a completion are held until the test answers them.
    struct Held {
        Macro macro;
        std::string trigger;
        RunDone done;
    };
    std::vector<Held> held;
    std::set<Uuid> busy;
    void run(const Macro& macro, const std::string& trigger, RunDone done) override {
        runs.emplace_back(macro.name, trigger);
        held.push_back({macro, trigger, std::move(done)});
    }
    bool isRunning(const Uuid& macro) const override { return busy.count(macro) > 0; }
    void setOnFailure(std::function<void(const std::string&)> fn) override { onFailure = std::move(fn); }
    void setOnStep(std::function<void(const std::optional<Uuid>&)> fn) override { onStep = std::move(fn); }
    std::function<void(const std::optional<Uuid>&)> onStep;
};

struct FakeMacroHistory final : MacroHistoryLink {
    std::vector<std::string> calls;   // "seed:<count>", "record:<count>"
    std::vector<std::filesystem::path> folders;   // the data folder of each call
    void seed(const MacroSeries& macros, std::optional<TimePoint>, const std::filesystem::path& data) override {
        calls.push_back("seed:" + std::to_string(macros.size()));
        folders.push_back(data);
    }
    void record(const MacroSeries& macros, TimePoint, const std::filesystem::path& data) override {
        calls.push_back("record:" + std::to_string(macros.size()));
        folders.push_back(data);
    }
};

struct MacroLinks {
    FakeMacroEngine engine;
    FakeMacroHistory history;

    FeatureMaker feature() {
        FeatureMaker f;
        f.name = "macro links";
        f.make = [this](Core&) {
            FeaturePlug plug;
            plug.model.macroEngine = &engine;
            plug.model.macroHistory = &history;
            return plug;
        };
        return f;
    }
};

} // namespace varnok::testing
