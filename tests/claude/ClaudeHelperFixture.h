/*
 * Supplies what the Claude Code helper depends on: folders below a temporary one, a virtual clock,
 * an environment map and a recording model. A test builds the services around its own process
 * runner, creates the helper from them and attaches the model. The static line builders imitate
 * the JSON stream of the command, so that the runner can play back a written file or a final
 * result.
 */
#pragma once
// The Claude Code helper over a data folder and a home of its own on the virtual clock, with a
// model that records what the helper hands it.

#include "base/VirtualClock.h"
#include "claude/ClaudeCommand.h"
#include "claude/ClaudeHelper.h"
#include "claude/SettingDrafts.h"
#include "support/TempFolder.h"

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace varnok::testing {

// Notes each call as one string in order of arrival, so a test can compare the whole sequence.
// File names are kept without their folder, because the temporary path varies.
struct RecordingClaudeModel final : ClaudeModel {
    std::vector<std::string> calls;
    SettingCheck::Context settingContext() override {
        calls.push_back("context");
        return {};
    }
    void refreshDrafts() override { calls.push_back("refresh"); }
    void selectMacroDraft(const std::filesystem::path& file) override { calls.push_back("select:" + file.filename().string()); }
    void showSettingDraft(const std::optional<std::filesystem::path>& file) override {
        // A dash stands for the call without a file, which keeps it apart from one that names a
        // draft.
        calls.push_back("show:" + (file ? file->filename().string() : std::string("-")));
    }
};

class ClaudeHelperFixture {
public:
    ClaudeHelperFixture() {
        std::filesystem::create_directories(data);
        std::filesystem::create_directories(home);
    }

    ClaudeServices services(platform::Processes& processes) {
        ClaudeServices s;
        s.processes = &processes;
        s.scheduler = &clock;
        // Read through a function at each request, like the environment below, so a test can
        // change either after the helper exists. The home and work folders are plain values set
        // once here. Both lambdas hold this, so the fixture must outlive the helper.
        s.dataFolder = [this] { return data; };
        s.home = home;
        s.machine = "試しの Mac";
        s.workFolder = work;
        s.environment = [this] { return environment; };
        s.machineCheck = MacroCheck::thisMachine(home.string());
        return s;
    }
    // Passes the guard's token along with the model's address, so the helper can tell whether the
    // model may still be called.
    void attach(ClaudeHelper& helper) { helper.setModel(&model, guard.token()); }

    std::filesystem::path macroDrafts() const { return MacroDrafts::folder(data); }
    std::filesystem::path settingDrafts() const { return SettingDrafts::folder(data); }
    static void write(const std::filesystem::path& file, const std::string& text) {
        // Creates the parent first, since opening a stream does not make missing folders.
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    // The path goes into the JSON without escaping, so it must hold no quotes or backslashes; the
    // text given to resultLine has the same limit.
    static std::string writeLine(const std::filesystem::path& file) {
        return R"({"type":"assistant","message":{"content":[{"type":"tool_use","name":"Write","input":{"file_path":")" +
               file.string() + R"("}}]}})";
    }
    static std::string resultLine(const std::string& text, double cost) {
        return R"({"type":"result","subtype":"success","is_error":false,"result":")" + text +
               R"(","total_cost_usd":)" + std::to_string(cost) + "}";
    }

    VirtualClock clock;
    // Declared ahead of the three paths, whose initializers read it.
    TempFolder folder{"claude-helper"};
    std::filesystem::path data = folder / "data";
    std::filesystem::path home = folder / "home";
    // Not created by the constructor, unlike data and home.
    std::filesystem::path work = folder / "varnok-claude";
    std::map<std::string, std::string> environment{{"PATH", "/usr/bin"}};
    RecordingClaudeModel model;
    // The last member, so it is destroyed first, while the model it guards still exists.
    WeakGuard guard;
};

} // namespace varnok::testing
