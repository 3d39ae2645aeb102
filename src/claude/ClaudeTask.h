#pragma once
// One request to Claude Code: what is asked, the status title while it runs and the request text
// passed after "-p". Built by the popovers, the macro editor and the helper itself (the retry).

#include "macro/Macro.h"
#include "macro/MacroCheck.h"
#include "settings/DraftArea.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace varnok {

struct ClaudeTask {
    enum class Kind { build, fix, explain, repair, retry, setting };
    Kind kind = Kind::build;
    std::string text{};                     // build, fix, setting: the user's request, trimmed
    std::optional<Macro> macro{};           // fix, explain, repair
    std::vector<std::string> lines{};       // repair: run-log lines, oldest first
    std::filesystem::path file{};           // retry: the draft to mend
    std::vector<std::string> problems{};    // retry: the checker's findings, error first
    DraftArea area = DraftArea::remap;      // setting

    static ClaudeTask build(std::string text) { return {Kind::build, std::move(text)}; }
    static ClaudeTask fix(Macro macro, std::string text) { return {Kind::fix, std::move(text), std::move(macro)}; }
    static ClaudeTask explain(Macro macro) { return {Kind::explain, {}, std::move(macro)}; }
    static ClaudeTask repair(Macro macro, std::vector<std::string> lines) {
        return {Kind::repair, {}, std::move(macro), std::move(lines)};
    }
    static ClaudeTask retry(std::filesystem::path file, std::vector<std::string> problems) {
        return {Kind::retry, {}, std::nullopt, {}, std::move(file), std::move(problems)};
    }
    static ClaudeTask setting(DraftArea area, std::string text) {
        return {Kind::setting, std::move(text), std::nullopt, {}, {}, {}, area};
    }

    std::string title() const;
    // The request text; a repair words the macro's problems on this machine.
    std::string prompt(const MacroCheck::Machine& machine) const;
    // A setting request, or a retry of a draft in a folder named like the setting drafts' folder.
    bool isSetting() const;
    bool writes() const { return kind != Kind::explain; }

    bool operator==(const ClaudeTask&) const = default;
};

} // namespace varnok
