#pragma once
// The program without its windows: over one Platform it builds, in order, the engines, the feature
// centers and the central model, and installs what every center implements in one place (the key
// tap's hand-offs, the model's links, the shell's links and the snapshot modes). Production, the
// tests, the benchmarks and the scenario runner build on it; the application delegate is handed the
// finished model.
//
// Main thread only. The platform's services must outlive the core.

#include "app/Engines.h"
#include "app/FeaturePlug.h"
#include "app/PaneServices.h"
#include "base/Task.h"
#include "platform/Platform.h"

#include <memory>
#include <string>
#include <vector>

namespace varnok {

class AppModel;

class Core {
public:
    struct Options {
        // In order; a later feature's links replace an earlier one's.
        std::vector<FeatureMaker> features;
        // Makes the engines the process's shared instances (the production start-up).
        bool installShared = false;
    };

    Core(const platform::Platform& platform, Options options);
    explicit Core(const platform::Platform& platform) : Core(platform, Options()) {}
    ~Core();
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    // The platform as the features prepared it.
    const platform::Platform& platform() const { return platform_; }
    Engines& engines() { return *engines_; }

    // The model, built at the first call over the engines and every center's links, so that a test
    // can prepare files and user defaults after the engines exist and before the model reads them.
    AppModel& model();
    bool hasModel() const { return bool(model_); }
    // Lets the model go and builds a new one over the same engines (a restart, in tests).
    AppModel& remakeModel();
    void dropModel();
    // What a feature's page reaches of the model (built at the first call, as model() is).
    PaneServices paneServices();

    // What the centers installed, laid over each other.
    const handoff::Handoffs& handoffs() const { return plugged_.handoffs; }
    const ModelLinks& modelLinks() const { return plugged_.model; }
    const ShellLinks& shellLinks() const { return plugged_.shell; }
    const FeatureLinks& featureLinks() const { return plugged_.features; }
    // The drawing's answer; false while no feature gives one.
    bool suppressWindowDrag() const {
        return plugged_.features.suppressWindowDrag && plugged_.features.suppressWindowDrag();
    }
    const std::vector<SnapshotMode>& snapshotModes() const { return plugged_.snapshotModes; }
    // The features' pages of the main window.
    const std::vector<FeaturePane>& panes() const { return plugged_.panes; }
    // The first mode that draws `mode`; null when none does.
    const SnapshotMode* snapshotMode(const std::string& mode) const;

    // Gives the focus back to the application that was in front before this program, as the shell
    // remembers it (FrontApp); returns at once until the shell installs it.
    Task<void> restoreFront();
    void setFrontRestore(std::function<Task<void>()> restore) { frontRestore_ = std::move(restore); }

private:
    platform::Platform platform_;
    std::vector<std::shared_ptr<void>> prepared_;
    std::unique_ptr<Engines> engines_;
    FeaturePlug plugged_;
    std::vector<std::shared_ptr<void>> owners_;
    std::unique_ptr<AppModel> model_;
    std::function<Task<void>()> frontRestore_;
};

} // namespace varnok
