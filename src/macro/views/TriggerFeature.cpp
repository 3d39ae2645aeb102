/*
 * Connects the macro trigger center to the rest of the app. When the core makes the feature, it
 * takes the run gate from the feature links, builds the center over it with the platform's
 * services and a run log, and registers the center with the gate's macro center. Two small
 * adapters then let the status menu and the model's pause reach the trigger center through their
 * own interfaces. All of it lives in one shared object that the returned plug owns.
 */
#include "macro/views/TriggerFeature.h"

#include "app/AppInfo.h"
#include "app/Core.h"
#include "macro/MacroRunLog.h"
#include "macro/MacroTriggerCenter.h"
#include "platform/FileSystem.h"
#include "platform/HostInfo.h"
#include "platform/Platform.h"

#include <memory>
#include <stdexcept>

namespace varnok {

namespace {

// Hands the menu only each macro's id and name; a run comes back by id, so the menu holds no macro
// that could go stale.
class MenuLink final : public MacroMenu {
public:
    MenuLink(Core& core, MacroTriggerCenter& center) : core_(core), center_(center) {}
    std::vector<MenuMacro> menubarMacros() override {
        std::vector<MenuMacro> out;
        for (const Macro& m : center_.menubarMacros()) out.push_back({m.id, m.name});
        return out;
    }
    void setOnMenubarChange(std::function<void()> fn) override { center_.onMenubarChange = std::move(fn); }
    void runFromMenu(const Uuid& id) override { center_.runFromMenu(id); }
    void showFinder() override {
        // The link is looked up at the moment of the click, so it may be filled in after this
        // object is made; while it is unset, nothing happens.
        if (const auto& show = core_.featureLinks().showMacroFinder) show();
    }

private:
    Core& core_;
    MacroTriggerCenter& center_;
};

class PauseLink final : public TriggerPause {
public:
    explicit PauseLink(MacroTriggerCenter& center) : center_(center) {}
    void setPaused(bool paused) override { center_.pause.paused = paused; }

private:
    MacroTriggerCenter& center_;
};

// Gate and log are passed on by address, so both must outlive the center that receives these
// services.
TriggerServices servicesOf(Core& core, TriggerGate& gate, MacroRunLog& log) {
    const platform::Platform& p = core.platform();
    TriggerServices s;
    s.scheduler = p.scheduler;
    s.gate = &gate;
    s.workspace = p.workspace;
    s.wake = p.wake;
    s.defaults = p.defaults;
    s.fileWatch = p.fileWatch;
    s.log = p.log;
    s.sound = p.sound;
    s.runLog = &log;
    s.abbr = {p.eventTaps, p.eventPost, p.permissions, p.keyboardLayout};
    // The host and the files are optional: without them the two functions stay unset and the names
    // are empty. The lambdas capture the pointer itself, not the local reference to the platform.
    if (p.host) s.bootTime = [host = p.host] { return host->bootTime(); };
    s.restoreFront = [&core] { return core.restoreFront(); };
    s.machine = p.host ? AppInfo::machineName(*p.host) : std::string();
    s.home = p.files ? p.files->homeFolder().string() : std::string();
    if (p.files)
        s.homeOf = [files = p.files](std::string_view user) -> std::optional<std::string> {
            if (auto home = files->homeFolder(user)) return home->string();
            return std::nullopt;
        };
    s.ownBundleID = std::string(platform::kOwnBundleID);
    return s;
}

// The order of the members matters: they are built top to bottom, so gate and log exist before the
// trigger center takes their addresses, and the center before the two links that refer to it.
// Destruction runs the other way round.
struct TriggerParts {
    TriggerParts(Core& core, MacroCenter& center)
        : center(center),
          gate(center),
          log(core.engines().store, *core.platform().scheduler,
              core.platform().host ? AppInfo::machineName(*core.platform().host) : std::string(),
              [&switches = core.engines().switches] { return switches.runLogDays(); }),
          triggerCenter(servicesOf(core, gate, log)),
          menu(core, triggerCenter),
          pause(triggerCenter) {
        // Registered last, once every part is built.
        center.triggers = &triggerCenter;
    }
    // Runs before the members go, so the macro center never keeps a pointer to a destroyed trigger
    // center. The comparison leaves alone a different one that has been set since.
    ~TriggerParts() {
        if (center.triggers == &triggerCenter) center.triggers = nullptr;
    }
    MacroCenter& center;
    GateOver gate;
    MacroRunLog log;
    MacroTriggerCenter triggerCenter;
    MenuLink menu;
    PauseLink pause;
};

} // namespace

FeatureMaker triggerFeature() {
    FeatureMaker f;
    f.name = "triggers";
    f.make = [](Core& core) {
        const auto& gate = core.featureLinks().macroGate;
        // Fails at once when the link is unset or yields null, which is what a wrong feature order
        // leads to.
        if (!gate || !gate()) throw std::logic_error("the trigger feature comes after the macro feature");
        auto parts = std::make_shared<TriggerParts>(core, *gate());
        FeaturePlug plug;
        plug.shell.macros = &parts->menu;
        plug.model.triggerPause = &parts->pause;
        // The pointers set above are raw; this shared owner is what keeps them valid as long as
        // the plug is held.
        plug.owner = parts;
        return plug;
    };
    return f;
}

} // namespace varnok
