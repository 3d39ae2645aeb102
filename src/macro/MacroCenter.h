#pragma once
// The run gate and the step interpreter. Every start of a macro passes MacroCenter::run, which
// refuses it with its message when it may not run; otherwise one task walks its steps with
// MacroRunner, without holding up keys, timers or other runs. The outcome reaches the caller, the
// failure callback and this Mac's run log.
//
// Each run has its own state (MacroRun): variables, current step, macro name, call stack, missing
// list and cancel token. Nothing of a run is process-wide. Main thread only.

#include "base/Task.h"
#include "keyboard/Handoffs.h"
#include "keyboard/Toast.h"
#include "macro/Macro.h"
#include "macro/MacroSeries.h"
#include "macro/MacroCond.h"
#include "macro/MacroRunLog.h"
#include "macro/MacroVars.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace varnok {

class FeatureSwitch;
class StepRunner;
namespace platform {
class Alerts;
class FileSystem;
class OwnWindows;
class Pasteboard;
class Permissions;
struct Platform;
class Processes;
class ScriptHost;
class Sound;
class Workspace;
} // namespace platform

// The user cancelled a question or declined to go on: it ends the whole run.
class MacroCancelled : public std::runtime_error {
public:
    MacroCancelled();
};

struct MacroRun {
    MacroVariables vars;
    std::optional<std::string> current;   // the kind's label, ": " and the summary of the step begun last
    std::string macroName;
    std::vector<Uuid> calling;             // outermost first
    std::vector<std::string> missing;
    CancelToken cancel;
};

// Steps that act on the desktop: opening, keys and text, menus, windows, clicks and the browser.
class MacroDesktopSteps {
public:
    virtual ~MacroDesktopSteps() = default;
    virtual Task<void> run(const MacroStep& step, MacroRun& run) = 0;
};

// The list as the center holds it, which the triggers share: a thousand macros run to megabytes.
using SharedMacros = std::shared_ptr<const MacroSeries>;

class MacroTriggerLink {
public:
    virtual ~MacroTriggerLink() = default;
    virtual void update(SharedMacros macros) = 0;
};

struct MacroServices {
    // The platform's part: the scheduler, permissions, sound, pasteboard, workspace, own windows
    // and files; the rest is the caller's.
    static MacroServices over(const platform::Platform& p);

    Scheduler* scheduler = nullptr;
    FeatureSwitch* switches = nullptr;
    platform::Permissions* permissions = nullptr;
    platform::Sound* sound = nullptr;                // may be null: no beep
    platform::Pasteboard* pasteboard = nullptr;
    platform::Workspace* workspace = nullptr;
    platform::OwnWindows* ownWindows = nullptr;      // may be null: a hidden program's windows stay
    platform::FileSystem* files = nullptr;
    platform::Processes* processes = nullptr;
    platform::ScriptHost* scripts = nullptr;         // may be null: no AppleScript here
    platform::Alerts* alerts = nullptr;
    Toast* toast = nullptr;                          // may be null: no notice
    StepRunner* steps = nullptr;                     // may be null: no wait for the modifiers
    MacroRunLog* log = nullptr;
    std::string machine;
    std::string home;
    std::string ownBundleID;
    std::string timeZone;                            // empty: the process's zone
    bool selfTest = false;
    // The title of an application's focused window; none when it cannot be read.
    std::function<std::optional<std::string>(const std::string& bundleID)> focusedTitle;
};

class MacroRunner {
public:
    static constexpr double shellTimeout = 30;
    static constexpr double appleScriptTimeout = 120;
    static constexpr int repeatLimit = 1000;

    MacroRunner(const MacroServices& services, std::function<std::optional<Macro>(const Uuid&)> lookup);

    // The active steps of the list in order; a failing step that keeps going is noted as missing.
    Task<void> run(const std::vector<MacroStep>& steps, MacroRun& run);
    // One step, its off flag and the progress callback aside.
    Task<void> runOne(const MacroStep& step, MacroRun& run);
    // A text with the run's variables, without quoting.
    std::string x(std::string_view text, const MacroRun& run) const;

    // The command's standard output; a MacroStepError names why it failed.
    Task<std::string> shell(MacroVars::ShellCommand command, double timeout, CancelToken cancel);
    Task<std::string> appleScript(std::string source, double timeout, CancelToken cancel);
    // The text entered; none when cancelled.
    Task<std::optional<std::string>> ask(std::string prompt, std::string macro, CancelToken cancel);
    Task<bool> confirm(std::string prompt, std::string macro, CancelToken cancel);
    Task<void> fileOp(const MacroStep& step, MacroRun& run);

    std::function<void(const std::optional<Uuid>&)> onStep;
    MacroDesktopSteps* desktop = nullptr;

private:
    MacroVars::Surroundings around() const;
    MacroCond::Context conditionContext(const MacroRun& run) const;
    Task<void> waitFor(const MacroStep& step, MacroRun& run);
    Task<void> repeat(const MacroStep& step, MacroRun& run);
    Task<void> callMacro(const MacroStep& step, MacroRun& run);
    Task<int> dialog(std::string message, std::string informative, std::vector<std::string> buttons, bool field,
                     std::string* text, CancelToken cancel);

    MacroServices s_;
    std::function<std::optional<Macro>(const Uuid&)> lookup_;
};

class MacroCenter final : public handoff::MacroCenter {
public:
    using Done = std::function<void(const std::string& result, const std::optional<std::string>& message)>;

    explicit MacroCenter(MacroServices services);
    ~MacroCenter() override;
    MacroCenter(const MacroCenter&) = delete;
    MacroCenter& operator=(const MacroCenter&) = delete;

    // Rebuilds the names (and the summaries' and rules' look-ups of them) and, outside the
    // self-test, hands the list to the triggers.
    void setMacros(MacroSeries macros);
    const MacroSeries& macros() const { return *macros_; }
    std::string name(const std::optional<Uuid>& id) const;
    bool isRunning(const Uuid& id) const { return running_.count(id) > 0; }
    const std::set<Uuid>& running() const { return running_; }

    // trigger: what started it ("キー", "URL", "試し", "時刻 09:00" …), written to the log as it is.
    void run(const Macro& macro, const std::string& trigger = "キー", Done done = {}, MacroVariables vars = {});
    // Keys, palettes and abbreviations: by id; an id no macro has only beeps.
    void run(const Uuid& id, const std::string& trigger) override;
    // Ends every run as cancelled (the program quits).
    void cancelAll();

    std::vector<std::string> loggedMacs() const;
    std::vector<std::string> knownMacs() const;

    std::function<void(const std::string& message)> onFailure;
    MacroTriggerLink* triggers = nullptr;
    MacroRunner& runner() { return runner_; }

private:
    Task<void> perform(Macro macro, std::string trigger, Done done, MacroVariables vars, CancelToken cancel);
    void log(const Macro& macro, const std::string& trigger, const std::string& result,
             const std::optional<std::string>& step, const std::optional<std::string>& message);

    MacroServices s_;
    SharedMacros macros_ = std::make_shared<const MacroSeries>();
    std::map<Uuid, std::string> names_;
    std::set<Uuid> running_;
    std::map<Uuid, CancelToken> tokens_;
    MacroRunner runner_;
    TaskScope scope_;   // last: the runs end before what they use
};

} // namespace varnok
