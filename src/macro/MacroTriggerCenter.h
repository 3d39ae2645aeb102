#pragma once
// The one controller that turns the triggers of every macro into runs. It takes each new macro list
// from the gate at once, rebuilds its watchers 0.8 s after the last change of the watched triggers,
// and passes every automatic run (time, start, wake, application, folder) through one queue that
// hands the gate one run at a time. Abbreviations, the status menu and the run-by-name panel start
// their runs directly.
//
// Everything runs on the main thread, on the scheduler it is given; no locks.

#include "base/Task.h"
#include "base/WeakGuard.h"
#include "macro/AbbrWatch.h"
#include "macro/FolderWatch.h"
#include "macro/MacroCenter.h"
#include "macro/PauseState.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {

class MacroRunLog;
namespace platform {
class FileWatch;
class Sound;
class SystemLog;
class UserDefaults;
class Wake;
class Workspace;
} // namespace platform

// What the center asks of the run gate.
class TriggerGate {
public:
    virtual ~TriggerGate() = default;
    virtual const MacroSeries& macros() const = 0;
    virtual bool isRunning(const Uuid& id) const = 0;
    // Calls done exactly once for every run it is handed, refused ones included; a macro that is
    // still running is ignored without done. done comes while the macro still counts as running.
    virtual void run(const Macro& macro, const std::string& trigger, MacroCenter::Done done, MacroVariables vars) = 0;
    // An id no macro has beeps.
    virtual void run(const Uuid& id, const std::string& trigger) = 0;
};

// The gate itself.
class GateOver final : public TriggerGate {
public:
    explicit GateOver(MacroCenter& center) : center_(center) {}
    const MacroSeries& macros() const override { return center_.macros(); }
    bool isRunning(const Uuid& id) const override { return center_.isRunning(id); }
    void run(const Macro& macro, const std::string& trigger, MacroCenter::Done done, MacroVariables vars) override {
        center_.run(macro, trigger, std::move(done), std::move(vars));
    }
    void run(const Uuid& id, const std::string& trigger) override { center_.run(id, trigger); }

private:
    MacroCenter& center_;
};

struct TriggerServices {
    Scheduler* scheduler = nullptr;
    TriggerGate* gate = nullptr;
    platform::Workspace* workspace = nullptr;     // may be null: no application triggers
    platform::Wake* wake = nullptr;               // may be null: no wake triggers
    platform::UserDefaults* defaults = nullptr;   // "lastBootRun"; may be null: no start triggers
    platform::FileWatch* fileWatch = nullptr;     // may be null: every folder watch is dead
    platform::SystemLog* log = nullptr;
    platform::Sound* sound = nullptr;
    MacroRunLog* runLog = nullptr;
    AbbrWatch::Services abbr;
    // When the machine booted, whole seconds since 1970; 0 when unknown.
    std::function<double()> bootTime;
    // Gives the focus back to the application that was in front before this program.
    std::function<Task<void>()> restoreFront;
    std::string machine;
    std::string home;
    // The home of the user named after "~" in folder paths; none: only "~" expands.
    std::function<std::optional<std::string>(std::string_view user)> homeOf;
    std::string ownBundleID;
    std::string timeZone;   // empty: the process's zone
};

class MacroTriggerCenter final : public MacroTriggerLink {
public:
    static constexpr double rebuildDelay = 0.8;
    static constexpr double tickSeconds = 15;
    static constexpr double pollSeconds = 0.25;
    static constexpr double healSeconds = 30;
    static constexpr double startCheckDelay = 8;
    static constexpr double startWindow = 900;
    static constexpr double wakeDelay = 5;
    static constexpr double launchDelay = 1.5;
    static constexpr double activateDelay = 0.2;
    static constexpr double appGuard = 5;
    static constexpr double retryDelay = 0.5;
    static constexpr int maxHeldChain = 3;
    static constexpr const char* lastBootRunKey = "lastBootRun";

    explicit MacroTriggerCenter(TriggerServices services);
    ~MacroTriggerCenter() override;
    MacroTriggerCenter(const MacroTriggerCenter&) = delete;
    MacroTriggerCenter& operator=(const MacroTriggerCenter&) = delete;

    // Every handler uses the new list at once; the watchers follow 0.8 s after the last change of
    // the watched triggers.
    void update(SharedMacros macros) override;
    void update(const MacroSeries& macros) { update(std::make_shared<const MacroSeries>(macros)); }
    const MacroSeries& macros() const { return *macros_; }

    // The macros with a menu-bar trigger that applies here, in list order.
    std::vector<Macro> menubarMacros() const;
    // Called at the end of every rebuild.
    std::function<void()> onMenubarChange;
    // Gives the focus back, then runs the macro with "メニューバー"; an unknown id beeps.
    void runFromMenu(const Uuid& id);

    PauseState pause;

    // The watched part of a list: macros with triggers, by id, name, off-Macs and triggers.
    static std::string signature(const MacroSeries& macros);
    // "yyyyMMddHHmm" in en_US_POSIX and the zone (empty: the process's).
    static std::string minuteKey(TimePoint t, std::string_view zone = {});

    // The folder side's rules.
    enum class Arrival { now, hold, afterRun };
    static Arrival classifyArrival(TimePoint seen, bool running, std::optional<TimePoint> start,
                                   std::optional<TimePoint> end, double grace = 2.0, double slack = 0.5);
    struct HeldPlan {
        std::vector<std::string> run;
        int depth = 0;
        std::vector<std::string> stopped;
        bool operator==(const HeldPlan&) const = default;
    };
    static HeldPlan planHeld(const std::vector<std::string>& paths, int depth, int limit,
                             const std::function<bool(const std::string&)>& exists);

    // The abbreviation clash notice under an abbreviation trigger of the macro whose triggers are
    // own, against others; none when there is no clash.
    static std::optional<std::string> abbrNotice(const MacroTrigger& trigger, const std::vector<MacroTrigger>& own,
                                                 const std::vector<Macro>& others, std::string_view machine);
    // Abbreviation → the names of the macros carrying it, one name per trigger, where more than one.
    static std::map<std::string, std::vector<std::string>> duplicateAbbrs(const std::vector<Macro>& macros,
                                                                          std::string_view machine);

    // The periodic work, as its timers run it.
    void tick(TimePoint now);
    void pollRuns(TimePoint now);
    void heal();
    void appEvent(MacroTrigger::AppEvent event, const std::string& bundleID, const std::string& name);
    void folderChanged(const std::string& folder, const std::vector<FolderWatch::Arrival>& arrivals);

    // What the tests look at.
    bool ticking() const { return timer_.active(); }
    bool polling() const { return runPoll_.active(); }
    int rebuilds() const { return rebuilds_; }
    bool rebuildPending() const { return pendingUpdate_.active(); }
    const std::map<std::string, std::unique_ptr<FolderWatch>>& folders() const { return folders_; }
    std::size_t queued() const { return queue_.size(); }
    bool busy() const { return busy_; }
    AbbrWatch& abbr() { return abbr_; }

private:
    struct Entry {
        Uuid id;
        std::string trigger;
        MacroVariables vars;
        int depth = 0;
    };

    void startIfNeeded();
    void rebuild();
    void startCheck();
    void enqueue(Entry entry);
    void next();
    void runAll(MacroTrigger::Kind kind, const std::string& trigger);
    void appLater(const Uuid& id, std::string name, MacroTrigger::AppEvent event);
    void watch(const std::string& folder);
    void releaseHeld(const Uuid& id);
    void dispatchHeld(const Uuid& id, const std::vector<std::string>& paths);
    void queueFile(const Uuid& id, const std::string& path, int depth);
    // A folder trigger's path as its watcher is keyed: expanded, without a trailing "/".
    std::string folderOf(const MacroTrigger& t) const;
    std::vector<std::pair<std::string, Uuid>> abbrPairs() const;
    // Which macros have a time trigger at each minute of the day, made again with the watched part.
    void indexTimes();
    const Macro* find(const Uuid& id) const;
    bool running(const Uuid& id) const;
    static TimePoint at(const std::map<Uuid, TimePoint>& m, const Uuid& id);

    TriggerServices s_;
    SharedMacros macros_ = std::make_shared<const MacroSeries>();
    Timer timer_;
    std::map<int, std::set<Uuid>> timedAt_;
    std::map<Uuid, std::string> fired_;
    std::map<Uuid, TimePoint> lastAppRun_;
    std::vector<std::uint64_t> observers_;
    std::uint64_t wakeObserver_ = 0;
    std::map<std::string, std::unique_ptr<FolderWatch>> folders_;
    bool started_ = false;
    std::string signature_;
    Timer pendingUpdate_;
    std::deque<Entry> queue_;
    bool busy_ = false;
    bool inNext_ = false;
    std::map<Uuid, TimePoint> runStart_;
    std::map<Uuid, TimePoint> runEnd_;
    std::map<Uuid, int> runDepth_;
    std::map<Uuid, std::vector<std::string>> held_;
    Timer runPoll_;
    Timer heal_;
    Timer startCheck_;
    int rebuilds_ = 0;
    AbbrWatch abbr_;
    TaskScope scope_;
    WeakGuard guard_;   // last: nothing late reaches a center being torn down
};

} // namespace varnok
