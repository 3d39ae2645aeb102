/*
 * Imitates command-line tools with a table of handlers keyed by full path. Each run is recorded,
 * reported to onRun, then answered by its handler, and start goes through run as well. Handlers
 * share state with the tests, such as the key mapping, the process list and the count of display
 * sleeps, so effects of one run show in later ones.
 */
#include "platform/virtual/VirtualSystemTools.h"

#include "base/Scheduler.h"

namespace varnok::platform {

namespace {
ToolResult ok(std::string output = {}) {
    ToolResult r;
    r.started = true;
    r.exitStatus = 0;
    r.output = std::move(output);
    return r;
}
// A tool that ran and failed still has started set; only a missing tool reports startError
// instead.
ToolResult failed(int status, std::string err) {
    ToolResult r;
    r.started = true;
    r.exitStatus = status;
    r.errorOutput = std::move(err);
    return r;
}
} // namespace

// Several handlers capture this, so they depend on the object staying at its address. They read
// members such as osascriptOutput when run, so a test may change those at any time before.
VirtualSystemTools::VirtualSystemTools(Scheduler& scheduler) : scheduler_(scheduler) {
    handlers_["/usr/bin/hidutil"] = [this](const auto& args, const auto&) { return hidutil(args); };
    handlers_["/usr/bin/pmset"] = [this](const auto& args, const auto&) {
        if (args.size() == 1 && args[0] == "displaysleepnow") {
            ++displaySleeps;
            return ok();
        }
        return failed(1, "Usage: pmset <options>\n");
    };
    handlers_["/usr/bin/pgrep"] = [this](const auto& args, const auto&) { return pgrep(args); };
    handlers_["/usr/bin/osascript"] = [this](const auto&, const auto&) { return ok(osascriptOutput); };
    handlers_["/usr/sbin/screencapture"] = [](const auto&, const auto&) { return ok(); };
    handlers_["/usr/bin/open"] = [](const auto&, const auto&) { return ok(); };
    handlers_["/bin/zsh"] = [](const auto&, const auto&) { return ok(); };
    handlers_["/bin/sh"] = [](const auto&, const auto&) { return ok(); };
}

ToolResult VirtualSystemTools::run(const std::filesystem::path& tool, const std::vector<std::string>& args,
                                   const std::string& input) {
    invocations.push_back({tool.string(), args, input});
    if (onRun) onRun(invocations.back());
    // Looked up after onRun, so a handler installed from that callback already applies to this
    // run.
    auto it = handlers_.find(tool.string());
    if (it == handlers_.end() || !it->second) {
        ToolResult r;
        r.startError = "The file “" + tool.filename().string() + "” doesn’t exist.";
        return r;
    }
    return it->second(args, input);
}

// The tool runs before this returns, so its effects are immediate; only the completion is posted
// to the scheduler. Without a callback the result is dropped.
void VirtualSystemTools::start(const std::filesystem::path& tool, const std::vector<std::string>& args,
                               std::function<void(const ToolResult&)> done, const std::string& input) {
    ToolResult r = run(tool, args, input);
    if (done) scheduler_.post([done = std::move(done), r] { done(r); });
}

// An empty handler removes the entry, which makes the tool appear not to exist.
void VirtualSystemTools::setHandler(const std::string& tool, Handler handler) {
    if (handler) handlers_[tool] = std::move(handler);
    else handlers_.erase(tool);
}

ToolResult VirtualSystemTools::hidutil(const std::vector<std::string>& args) {
    if (args.size() == 3 && args[0] == "property" && args[1] == "--set") {
        std::string why;
        auto parsed = HidProperty::parseUserKeyMapping(args[2], &why);
        // Returning before the assignment leaves the earlier mapping in place when the text cannot
        // be parsed.
        if (!parsed) return failed(1, "hidutil: cannot parse property: " + why + "\n");
        userKeyMapping = std::move(*parsed);
        return ok(HidProperty::getListing(userKeyMapping));
    }
    if (args.size() == 3 && args[0] == "property" && args[1] == "--get" && args[2] == "UserKeyMapping")
        return ok(HidProperty::getListing(userKeyMapping));
    return failed(1, "Usage: hidutil property --set <json> | --get <key>\n");
}

ToolResult VirtualSystemTools::pgrep(const std::vector<std::string>& args) const {
    // pgrep [-x] name: exit 0 with a pid per match, 1 when none.
    std::string name;
    bool exact = false;
    for (const auto& a : args) {
        if (a == "-x") exact = true;
        else if (!a.empty() && a[0] != '-') name = a;
    }
    std::string out;
    int pid = 500;
    for (const auto& p : processes) {
        // Counts processes that do not match too, so a pid follows the list position. With Finder
        // and Dock listed, "-x Dock" prints 502.
        ++pid;
        if (exact ? p == name : p.find(name) != std::string::npos) out += std::to_string(pid) + "\n";
    }
    if (out.empty()) return failed(1, "");
    return ok(out);
}

} // namespace varnok::platform
