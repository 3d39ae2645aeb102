#pragma once
// Command-line tools of the system (hidutil, pmset, pgrep, osascript, screencapture …), always started
// by path with an argument vector: no shell ever reads the arguments.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace varnok::platform {

struct ToolResult {
    bool started = false;          // false: the tool could not be started at all
    int exitStatus = -1;
    std::string output;            // standard output
    std::string errorOutput;       // standard error
    std::string startError;        // the system's text when not started
    bool operator==(const ToolResult&) const = default;
};

class SystemTools {
public:
    virtual ~SystemTools() = default;
    // Runs the tool to its end (blocks the caller).
    virtual ToolResult run(const std::filesystem::path& tool, const std::vector<std::string>& args,
                           const std::string& input = {}) = 0;
    // Starts the tool and returns at once; done (may be empty) runs later on the main thread.
    virtual void start(const std::filesystem::path& tool, const std::vector<std::string>& args,
                       std::function<void(const ToolResult&)> done = {}, const std::string& input = {}) = 0;
};

} // namespace varnok::platform
