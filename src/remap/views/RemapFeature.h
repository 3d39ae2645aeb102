#pragma once
// What the remap pages plug into the core: the swap and remap pages, and the open panel that picks
// the application of a new application group.

#include "app/FeaturePlug.h"
#include "links/ModelLinks.h"

namespace varnok {

namespace platform { struct Platform; }

// Applications only, from the system's applications folder; the chosen bundle's identifier and name.
class PanelAppChooser final : public AppChooser {
public:
    explicit PanelAppChooser(const platform::Platform& platform) : platform_(platform) {}
    std::optional<ChosenApp> chooseApplication(const std::string& prompt) override;

private:
    const platform::Platform& platform_;
};

namespace RemapFeature {
FeatureMaker maker();
} // namespace RemapFeature

} // namespace varnok
