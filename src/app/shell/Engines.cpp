/*
 * Builds the application's engines over one platform and wires the key tap to the others. The
 * constructor makes the engines first and sets the key tap's links last. installShared then
 * publishes the key tap, the switches and the preferences as the process-wide instances, and
 * modelServices lends the engines to the app model as plain pointers. Links and services refer
 * back into this object, so it has to outlive whatever uses them.
 */
#include "app/shell/Engines.h"

#include <exception>

namespace varnok {

namespace {
KeyTapLinks tapLinks(Engines& e) {
    KeyTapLinks links;
    links.capsMappingApplied = [&e] { return e.caps.applied; };
    links.togglePause = [&e] { e.notifications.post(FeatureSwitch::togglePause); };
    links.runSteps = [&e](const std::vector<AfterStep>& steps, KeyTapLinks::Done done) {
        // The run reports its end as an exception pointer: null becomes an empty optional, meaning
        // success, and a standard exception becomes its message. A caller that passed no callback
        // gets no report.
        e.steps.runs.start(e.steps.perform(steps, true, 0.03, false), [done](std::exception_ptr error) {
            if (!done) return;
            if (!error) return done(std::nullopt);
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& ex) {
                done(std::string(ex.what()));
            }
        });
    };
    links.toggleHeading = [&e](std::int64_t level, KeyTapLinks::Done done) {
        e.heading.runs.start(e.heading.run(static_cast<int>(level)), [done](std::exception_ptr error) {
            if (!done) return;
            if (!error) return done(std::nullopt);
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& ex) {
                done(std::string(ex.what()));
            }
        });
    };
    return links;
}
} // namespace

Engines::Engines(const platform::Platform& p)
    : platform(p),
      notifications(*p.scheduler),
      store(p),
      switches(p.defaults, p.env, &notifications),
      prefs(*p.defaults, switches, &notifications),
      caps(*p.systemTools, p.log, p.defaults),
      hotKeys(*p.hotKeys),
      steps(p),
      heading(steps),
      launcher(p),
      keyTap(p) {
    // Set in the body because the links reach into the other members, which all exist by now.
    keyTap.links() = tapLinks(*this);
}

// Withdraws a shared instance only while it is still this object's own, so one installed later by
// someone else stays in place.
Engines::~Engines() {
    if (!installed_) return;
    if (KeyTap::shared() == &keyTap) KeyTap::install(nullptr);
    if (&FeatureSwitch::shared() == &switches) FeatureSwitch::install(nullptr);
    if (&Prefs::shared() == &prefs) Prefs::install(nullptr);
}

// Sets installed_ last; without it the destructor leaves the shared instances alone.
void Engines::installShared() {
    KeyTap::install(&keyTap);
    FeatureSwitch::install(&switches);
    Prefs::install(&prefs);
    installed_ = true;
}

AppModel::Services Engines::modelServices() {
    AppModel::Services s;
    s.platform = &platform;
    s.store = &store;
    s.notifications = &notifications;
    s.switches = &switches;
    s.prefs = &prefs;
    s.keyTap = &keyTap;
    s.hotKeys = &hotKeys;
    s.caps = &caps;
    s.launcher = &launcher;
    s.steps = &steps;
    return s;
}

} // namespace varnok
