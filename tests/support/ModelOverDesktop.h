#pragma once
// The production core over the simulated desktop, with the recording links plugged in: the model is
// made by make(), so that a test can prepare files and user defaults after the engines exist.

#include "app/AppModel.h"
#include "app/Core.h"
#include "support/RecordingLinks.h"
#include "support/SimulatedDesktop.h"

#include <memory>
#include <string>
#include <vector>

namespace varnok::testing {

class ModelOverDesktop : public SimulatedDesktop, public RecordingLinks {
public:
    // extra: features laid over the recording links, in order.
    explicit ModelOverDesktop(const std::string& prefix = "varnok-model", std::vector<FeatureMaker> extra = {});
    ~ModelOverDesktop();

    // A new model over the same engines, the one before let go first.
    AppModel& make() { return core->remakeModel(); }
    // What a page reaches of the current model.
    PaneServices pane() { return core->paneServices(); }

    std::unique_ptr<Core> core;
    Engines& engines;
    // The engines by the names the tests use.
    NotificationCenter* center;
    FeatureSwitch* switches;
    Prefs* prefs;
    Store* store;
    KeyTap* tap;
    HotKeyCenter* hotKeys;
    CapsMapping* caps;
    Launcher* launcher;
    StepRunner* steps;

private:
    static std::unique_ptr<Core> build(const platform::Platform& platform, FeatureMaker recording,
                                       std::vector<FeatureMaker> extra);
};

} // namespace varnok::testing
