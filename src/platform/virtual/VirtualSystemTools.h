#pragma once
// Simulated command-line tools. Each tool path has an answer; hidutil keeps the system key mapping
// that device input goes through, pmset and the others answer with fixed texts. Every invocation is
// recorded. A path without an answer cannot be started.

#include "platform/SystemTools.h"
#include "platform/virtual/HidKeyMapping.h"

#include <map>
#include <optional>
#include <set>

namespace varnok {
class Scheduler;
}

namespace varnok::platform {

class VirtualSystemTools final : public SystemTools {
public:
    using Handler = std::function<ToolResult(const std::vector<std::string>& args, const std::string& input)>;

    struct Invocation {
        std::string tool;
        std::vector<std::string> args;
        std::string input;
        bool operator==(const Invocation&) const = default;
    };

    explicit VirtualSystemTools(Scheduler& scheduler);

    ToolResult run(const std::filesystem::path& tool, const std::vector<std::string>& args,
                   const std::string& input = {}) override;
    void start(const std::filesystem::path& tool, const std::vector<std::string>& args,
               std::function<void(const ToolResult&)> done = {}, const std::string& input = {}) override;

    // Replaces (or adds) the answer of a tool; an empty handler makes the tool missing.
    void setHandler(const std::string& tool, Handler handler);

    std::vector<Invocation> invocations;
    // hidutil's UserKeyMapping; none until something set it.
    std::optional<std::vector<HidKeyMapping>> userKeyMapping;
    // What pgrep finds (process names) and osascript answers.
    std::set<std::string> processes;
    std::string osascriptOutput;
    int displaySleeps = 0;
    // Called for every invocation, for the desktop's journal.
    std::function<void(const Invocation&)> onRun;

private:
    ToolResult hidutil(const std::vector<std::string>& args);
    ToolResult pgrep(const std::vector<std::string>& args) const;

    Scheduler& scheduler_;
    std::map<std::string, Handler> handlers_;
};

} // namespace varnok::platform
