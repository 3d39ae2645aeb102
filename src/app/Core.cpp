/*
 * Builds the engines, lets each feature make its plug over them, and merges the plugs into one set
 * of links from which the model is made on first use. Features may change the platform copy before
 * the engines see it, and the key tap gets its hand-offs after the last plug is merged. The model
 * copies its links when it is built, so plugs must be merged by then. Teardown runs the other way:
 * model, feature owners, engines.
 */
#include "app/Core.h"

#include "app/AppModel.h"

#include <utility>

namespace varnok {

namespace {
// A null pointer leaves the earlier feature's link in place, so a plug fills in just what it
// offers.
template <class T>
void over(T*& into, T* from) {
    if (from) into = from;
}
template <class F>
void over(std::function<F>& into, std::function<F> from) {
    if (from) into = std::move(from);
}

// What the model is built with; the links come from the features.
AppModel::Services modelServices(Engines& e) {
    AppModel::Services s;
    s.platform = &e.platform;
    s.store = &e.store;
    s.notifications = &e.notifications;
    s.switches = &e.switches;
    s.prefs = &e.prefs;
    s.keyTap = &e.keyTap;
    s.hotKeys = &e.hotKeys;
    s.caps = &e.caps;
    s.launcher = &e.launcher;
    s.steps = &e.steps;
    s.processes = &e.processes;
    return s;
}

} // namespace

// Single links are replaced, while snapshot modes and panes add up in feature order. If two
// features both give a toast, the second one's is kept; if both give panes, the first one's come
// first.
void layOver(FeaturePlug& into, FeaturePlug plug) {
    handoff::Handoffs& h = into.handoffs;
    over(h.palettes, plug.handoffs.palettes);
    over(h.macros, plug.handoffs.macros);
    over(h.macroFinder, plug.handoffs.macroFinder);
    over(h.clipboard, plug.handoffs.clipboard);
    over(h.windows, plug.handoffs.windows);
    over(h.present, plug.handoffs.present);
    over(h.menus, plug.handoffs.menus);
    over(h.toast, plug.handoffs.toast);

    ModelLinks& m = into.model;
    over(m.windowDrag, plug.model.windowDrag);
    over(m.present, plug.model.present);
    over(m.clipboard, plug.model.clipboard);
    over(m.triggerPause, plug.model.triggerPause);
    over(m.toast, plug.model.toast);
    over(m.appChooser, plug.model.appChooser);
    over(m.macroEngine, plug.model.macroEngine);
    over(m.palettes, plug.model.palettes);
    over(m.macroHistory, plug.model.macroHistory);
    over(m.macroRecorder, plug.model.macroRecorder);

    ShellLinks& s = into.shell;
    over(s.updates, plug.shell.updates);
    over(s.mainMenu, plug.shell.mainMenu);
    over(s.modes, plug.shell.modes);
    over(s.windows, plug.shell.windows);
    over(s.macros, plug.shell.macros);
    over(s.urls, plug.shell.urls);
    over(s.registerFont, std::move(plug.shell.registerFont));
    over(s.terminate, std::move(plug.shell.terminate));
    if (plug.shell.attach) {
        // Attach steps are chained, not replaced: with three features the calls run first, second,
        // third, as each new function wraps the chain so far.
        if (auto before = std::move(s.attach))
            s.attach = [before = std::move(before), next = std::move(plug.shell.attach)](AppDelegate& d) {
                before(d);
                next(d);
            };
        else
            s.attach = std::move(plug.shell.attach);
    }

    over(into.features.suppressWindowDrag, std::move(plug.features.suppressWindowDrag));
    over(into.features.windowAction, std::move(plug.features.windowAction));
    over(into.features.windowParts, std::move(plug.features.windowParts));
    over(into.features.macroGate, std::move(plug.features.macroGate));
    over(into.features.showMacroFinder, std::move(plug.features.showMacroFinder));
    over(into.features.ruleSheet, std::move(plug.features.ruleSheet));
    over(into.features.menuPathEditor, std::move(plug.features.menuPathEditor));
    over(into.features.presentChecks, std::move(plug.features.presentChecks));

    for (SnapshotMode& mode : plug.snapshotModes) into.snapshotModes.push_back(std::move(mode));
    for (FeaturePane& pane : plug.panes) into.panes.push_back(std::move(pane));
    if (plug.owner) into.owner = std::move(plug.owner);
}

Core::Core(const platform::Platform& platform, Options options) : platform_(platform) {
    // Each preparer sees the platform as the earlier ones left it, and all run before the engines
    // are built from it. What they return is kept in prepared_, which is destroyed after the
    // engines.
    for (const FeatureMaker& f : options.features)
        if (f.preparePlatform)
            if (auto kept = f.preparePlatform(platform_)) prepared_.push_back(std::move(kept));

    engines_ = std::make_unique<Engines>(platform_);
    if (options.installShared) engines_->installShared();

    // A center's toast is everyone's: the engine's targets and the model show the same notice.
    for (const FeatureMaker& f : options.features) {
        if (!f.make) continue;
        // The maker gets a core whose engines exist but whose links cover just the earlier
        // features. Calling model() from it would build the model without the later ones.
        FeaturePlug plug = f.make(*this);
        // Filled in on the plug itself, before merging, so a feature that gives one toast replaces
        // both earlier ones together.
        if (plug.model.toast && !plug.handoffs.toast) plug.handoffs.toast = plug.model.toast;
        if (plug.handoffs.toast && !plug.model.toast) plug.model.toast = plug.handoffs.toast;
        layOver(plugged_, std::move(plug));
        // Emptying the slot keeps a following plug without an owner from pushing this one a second
        // time.
        if (plugged_.owner) owners_.push_back(std::exchange(plugged_.owner, nullptr));
    }
    engines_->keyTap.links() = engines_->tapLinks(plugged_.handoffs);
}

// Owners go in reverse order of making, so a feature made later is released before those it was
// built after.
Core::~Core() {
    // The model's callbacks reach the centers and the engines; the centers reach the engines.
    model_.reset();
    while (!owners_.empty()) owners_.pop_back();
    engines_.reset();
}

AppModel& Core::model() {
    if (!model_) {
        AppModel::Services services = modelServices(*engines_);
        services.links = plugged_.model;
        model_ = std::make_unique<AppModel>(services);
    }
    return *model_;
}

void Core::dropModel() { model_.reset(); }

PaneServices Core::paneServices() { return PaneServices{model(), engines_->prefs, platform_}; }

// The old model is destroyed before the new one is built, so two never share the engines.
// References from earlier model() calls are invalid afterwards.
AppModel& Core::remakeModel() {
    model_.reset();
    return model();
}

Task<void> Core::restoreFront() {
    if (frontRestore_) co_await frontRestore_();
}

// The earliest feature's match wins, unlike the links, where the latest does. The pointer refers
// into the core's own list.
const SnapshotMode* Core::snapshotMode(const std::string& mode) const {
    for (const SnapshotMode& m : plugged_.snapshotModes)
        if (m.matches(mode)) return &m;
    return nullptr;
}

} // namespace varnok
