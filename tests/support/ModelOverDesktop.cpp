/*
 * Builds a core on the simulated platform, the recording feature first and the extra ones after
 * it, and gives tests pointers into its engines.
 */
#include "support/ModelOverDesktop.h"

#include "remap/RemapRule.h"

namespace varnok::testing {

std::unique_ptr<Core> ModelOverDesktop::build(const platform::Platform& platform, FeatureMaker recording,
                                              std::vector<FeatureMaker> extra) {
    Core::Options options;
    options.features.push_back(std::move(recording));
    for (FeatureMaker& f : extra) options.features.push_back(std::move(f));
    return std::make_unique<Core>(platform, std::move(options));
}

// core is declared before engines and the pointers, so it exists when they are taken.
ModelOverDesktop::ModelOverDesktop(const std::string& prefix, std::vector<FeatureMaker> extra)
    : SimulatedDesktop(prefix),
      core(build(platform, feature(), std::move(extra))),
      engines(core->engines()),
      center(&engines.notifications),
      switches(&engines.switches),
      prefs(&engines.prefs),
      store(&engines.store),
      tap(&engines.keyTap),
      hotKeys(&engines.hotKeys),
      caps(&engines.caps),
      launcher(&engines.launcher),
      steps(&engines.steps) {
    InstalledApps::use(&services.apps);
}

ModelOverDesktop::~ModelOverDesktop() {
    // The core goes while the app lookup is still in place; the lookup must be withdrawn before
    // services is destroyed.
    core.reset();
    InstalledApps::use(nullptr);
}

} // namespace varnok::testing
