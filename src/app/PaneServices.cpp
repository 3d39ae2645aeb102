#include "app/PaneServices.h"

#include "app/AppModel.h"

namespace varnok {

TargetItems TargetItems::of(const AppModel& model) {
    TargetItems items;
    items.palettes = [&model] {
        std::vector<Item> out;
        for (const KeyPalette& p : model.palettes.get()) out.push_back({p.id, p.name});
        return out;
    };
    items.macros = [&model] {
        std::vector<Item> out;
        for (const Macro& m : model.macros.get()) out.push_back({m.id, m.name});
        return out;
    };
    return items;
}

PaletteModel& PaneServices::paletteModel() const { return model; }
LauncherModel& PaneServices::launcherModel() const { return model; }
RulesModel& PaneServices::rulesModel() const { return model; }
DraftsModel& PaneServices::draftsModel() const { return model; }
MacroModel& PaneServices::macroModel() const { return model; }

RecordingClaims& PaneServices::recordingClaims() const { return model.recordingClaims; }
Published<bool>& PaneServices::axTrusted() const { return model.axTrusted; }
void PaneServices::refreshKM() const { model.refreshKM(); }

Published<WindowSettings>& PaneServices::windowSettings() const { return model.windowSettings; }
Published<bool>& PaneServices::windowTapFailed() const { return model.windowTapFailed; }
std::vector<std::string> PaneServices::bttConflicts() const { return model.bttConflicts(); }

Published<PresentSettings>& PaneServices::presentSettings() const { return model.presentSettings; }
std::vector<RemapRule> PaneServices::presentKeys(PresentAction action) const { return model.presentKeys(action); }

void PaneServices::handleURL(const std::string& url) const { model.handle(url); }

void PaneServices::loadSampleMacros(const MacroSamples::Library& library) const { model.loadSample({}, library); }

} // namespace varnok
