#pragma once
// The self-test run: the switches, the rounds over the area table, the counting of results, the
// memory checks, the abort and the report. One runner per process, handed to every suite.

#include "base/Task.h"
#include "checks/SelfTest.h"
#include "selftest/Options.h"
#include "selftest/SelfTestState.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {
class Core;
class Scheduler;
namespace platform {
class Environment;
class ProcessMemory;
} // namespace platform
} // namespace varnok

namespace varnok::SelfTest {

inline constexpr double memoryStartLimit = 60;
inline constexpr double memoryRebuildLimit = 0.5;
inline constexpr double memoryUseLimit = 25;
inline constexpr double memoryGrowthLimit = 0.3;
inline constexpr double drawRepeatLimit = 0.5;

// What the run needs of the program around it; an empty one stands for what is missing.
struct RunnerLinks {
    std::function<bool()> trusted;
    std::function<std::vector<std::int32_t>()> otherInstances;
    // The key tap with the fixture rules; false when the tap cannot be made.
    std::function<bool()> configureTap;
    std::function<void()> stopTap;
    std::function<void()> centerPointer;
    // Every feature pane built over the model once; empty when there is no model.
    std::function<void()> buildAll;
    // One run of the usage check's setVar step through the step interpreter, awaited; no run gate,
    // so nothing reaches the user's run log.
    std::function<Task<void>()> macroRun;
    // Takes the program's one-instance place once no other copy holds it; false when a copy took it
    // first. Without it the run claims nothing.
    std::function<bool()> claimInstance;
    // Ends the process with the status.
    std::function<void(int status)> quit;
    // The self-test's own window among the program's own windows (OwnWindows' id); none without one.
    std::function<std::optional<std::uint64_t>()> ownWindow;
};

struct Area {
    std::string_view id;
    // Empty until the area's suite exists.
    std::function<Task<void>()> body;
};

class Runner {
public:
    Runner(Scheduler& scheduler, platform::Environment& env, platform::ProcessMemory& memory, SelfTestState& state,
           RunnerLinks links = {});

    // Read afresh every time; an empty value counts as present.
    std::optional<std::string> reportPath() const;
    platform::Environment& env() const { return env_; }
    Scheduler& scheduler() const { return scheduler_; }
    int rounds();
    const std::optional<std::set<std::string>>& only();
    static constexpr const auto& areas = kAreaNames;

    SelfTestState& state;
    RunnerLinks links;
    // The program's own core, which the suites check in place; null where no core was handed over.
    Core* core = nullptr;
    std::vector<std::string> lines;
    int passed = 0;
    int failed = 0;
    bool aborted = false;
    int round = 1;

    void record(std::string_view title, bool ok, const std::optional<std::string>& detail = std::nullopt);
    void record(const Result& result) { record(result.title, result.ok, result.ok ? std::nullopt : std::optional(result.detail)); }
    void memory(bool ok, const std::string& text);
    // Written instead of a check that needs what this desktop cannot offer; counts neither way.
    void notApplicable(const std::string& text);
    Task<void> trace(std::string_view area, const std::function<Task<void>()>& body);
    Task<void> wait(double seconds);

    // The area table, in the order the rounds run it.
    std::vector<Area>& areaTable() { return table_; }
    void setArea(std::string_view id, std::function<Task<void>()> body);
    Task<void> runAll();

    // The whole run: preparation, the early stops, the rounds, the end and the report.
    Task<void> run();
    // Started once inside the runner's own scope.
    void start();
    void userAbort();
    // Writes the report and quits; returns the exit status (0 passed, 1 failed or stopped, 2 unwritten).
    int finish(const std::optional<std::string>& reason = std::nullopt);
    bool finished() const { return finished_; }

    double footprint();
    // A round's footprint: the least of a few readings a moment apart, so that a passing burst of
    // the machine does not count as growth while memory the program keeps still does; -1 when none
    // could be read.
    Task<double> roundFootprint();
    static constexpr int roundReadings = 3;
    static constexpr double roundReadingGap = 0.2;
    Task<void> startMemory();
    Task<void> usageMemory();
    void holdBack();
    std::size_t heldBack() const { return leaked_.size(); }

private:
    Scheduler& scheduler_;
    platform::Environment& env_;
    platform::ProcessMemory& memoryOf_;
    std::optional<int> rounds_;
    std::optional<std::optional<std::set<std::string>>> only_;
    std::vector<Area> table_;
    std::vector<char> leaked_;
    bool finished_ = false;
    TaskScope scope_;
};

} // namespace varnok::SelfTest
