/*
 * Test support for macro triggers: a fixture runs a MacroTriggerCenter over simulated platform
 * services and a virtual clock, and a recording gate takes the runs it asks for. A test hands in
 * macros with set or arm, sends an event through a simulated service, advances the clock and reads
 * the gate's runs. set gives the same list to the gate and to the center, so the two agree on
 * which macros exist. An accepted run stays active until finish ends it, and meanwhile another run
 * of that macro is dropped.
 */
#pragma once
// The trigger center over the simulated desktop and a gate that holds every run it accepts until the
// test ends it, so that "running" is whatever the test says.

#include "macro/MacroRunLog.h"
#include "macro/MacroTriggerCenter.h"
#include "store/Store.h"
#include "support/SimulatedDesktop.h"

#include <gtest/gtest.h>

#include <set>

namespace varnok::testing {

struct HeldGate final : TriggerGate {
    struct Run {
        Uuid id;
        std::string name;
        std::string trigger;
        MacroVariables vars;
        MacroCenter::Done done;
        TimePoint at = 0;
    };
    explicit HeldGate(Scheduler& clock) : clock(clock) {}
    Scheduler& clock;
    MacroSeries list;
    std::vector<Run> runs;
    std::vector<std::string> byId;   // "name:trigger"
    std::set<Uuid> active;
    bool refuse = false;

    const MacroSeries& macros() const override { return list; }
    bool isRunning(const Uuid& id) const override { return active.count(id) > 0; }
    void run(const Macro& macro, const std::string& trigger, MacroCenter::Done done, MacroVariables vars) override {
        // Dropped without calling done, so the caller hears nothing. This comes before refuse: a
        // macro already active is dropped, not refused.
        if (isRunning(macro.id)) return;
        // A refusal is told at once, from inside run. Nothing is recorded and the macro does not
        // become active.
        if (refuse) {
            if (done) done("refused", std::string("off"));
            return;
        }
        active.insert(macro.id);
        runs.push_back({macro.id, macro.name, trigger, std::move(vars), std::move(done), clock.now()});
    }
    // Starts nothing. It notes name and trigger if the id is in list; an unknown id leaves no
    // trace.
    void run(const Uuid& id, const std::string& trigger) override {
        for (const Macro& m : list)
            if (m.id == id) byId.push_back(m.name + ":" + trigger);
    }
    // A run started elsewhere (a key): running, with no completion for the queue.
    void startByKey(const Macro& m) { run(m, "キー", {}, {}); }
    // Ends the i-th run as the gate does: the completion while it still counts as running.
    void finish(std::size_t i) {
        // Moved out first because the completion may start another run, which can grow runs and
        // move its elements. The id is looked up again by index afterwards for the same reason.
        auto done = std::move(runs.at(i).done);
        if (done) done("ok", std::nullopt);
        active.erase(runs.at(i).id);
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const Run& r : runs) out.push_back(r.name + ":" + r.trigger);
        return out;
    }
};

class TriggerTest : public ::testing::Test, public SimulatedDesktop {
public:
    TriggerTest()
        : SimulatedDesktop("triggers"),
          gate(clock),
          store(platform),
          runLog(store, clock, "TEST-MAC", [] { return 30; }, "UTC") {
        std::filesystem::create_directories(home());
        desktop.permissions.set(platform::Permission::accessibility, true);
        make();
    }

    std::filesystem::path home() const { return root / "home"; }

    TriggerServices servicesFor() {
        TriggerServices s;
        s.scheduler = &clock;
        s.gate = &gate;
        s.workspace = platform.workspace;
        s.wake = platform.wake;
        s.defaults = platform.defaults;
        s.fileWatch = platform.fileWatch;
        s.log = platform.log;
        s.sound = platform.sound;
        s.runLog = &runLog;
        s.abbr = {platform.eventTaps, platform.eventPost, platform.permissions, platform.keyboardLayout};
        s.bootTime = [this] { return boot; };
        s.restoreFront = [this]() -> Task<void> {
            restored.push_back(clock.now());
            // The task ends 0.1 s later on the virtual clock, so whoever awaits it goes on only
            // once a test advances the clock.
            co_await sleep(clock, 0.1);
        };
        s.machine = "TEST-MAC";
        s.home = home().string();
        s.homeOf = [this](std::string_view user) -> std::optional<std::string> {
            if (auto h = services.files.homeFolder(user)) return h->string();
            return std::nullopt;
        };
        s.ownBundleID = std::string(platform::kOwnBundleID);
        s.timeZone = "UTC";
        return s;
    }
    // A new center, as a new launch of the program makes.
    void make() {
        // Destroys the old center before the new one is built, so two never share the gate and the
        // services.
        center.reset();
        center = std::make_unique<MacroTriggerCenter>(servicesFor());
    }
    void set(std::vector<Macro> macros) {
        gate.list = macros;
        center->update(macros);
    }
    // Sets the list and lets the rebuild happen.
    void arm(std::vector<Macro> macros) {
        set(std::move(macros));
        clock.advance(MacroTriggerCenter::rebuildDelay);
    }

    static MacroTrigger trigger(MacroTrigger::Kind kind, std::function<void(MacroTrigger&)> f = {}) {
        MacroTrigger t = MacroTrigger::make(kind, "");
        if (f) f(t);
        return t;
    }
    static Macro macro(std::string name, std::vector<MacroTrigger> triggers) {
        Macro m = Macro::make(std::move(name));
        m.triggers = std::move(triggers);
        return m;
    }

    HeldGate gate;
    Store store;
    MacroRunLog runLog;
    double boot = 0;
    std::vector<TimePoint> restored;
    // Declared last and so destroyed first, while the gate, store and run log it was given still
    // exist.
    std::unique_ptr<MacroTriggerCenter> center;
};

} // namespace varnok::testing
