#pragma once
// The macro triggers as the core installs them: the trigger centre joins the run gate (which hands
// it every macro list), answers the status menu's macro items and takes the model's pause; the
// application chooser of the trigger cards and the rule screens is the platform's open panel.

#include "app/FeaturePlug.h"

namespace varnok {

class MacroTriggerCenter;
namespace platform {
class Dialogs;
class FileInfo;
} // namespace platform

// Comes after the macro feature, whose gate it joins.
FeatureMaker triggerFeature();

// The open panel on the applications folder, one application.
class PanelAppChooser final : public AppChooser {
public:
    PanelAppChooser(platform::Dialogs* dialogs, const platform::FileInfo* files) : dialogs_(dialogs), files_(files) {}
    std::optional<ChosenApp> chooseApplication(const std::string& prompt) override;
    // The name the file manager shows, without a trailing ".app" (only that one).
    static std::string appName(std::string displayName);

private:
    platform::Dialogs* dialogs_;
    const platform::FileInfo* files_;
};

} // namespace varnok
