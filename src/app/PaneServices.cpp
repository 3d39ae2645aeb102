/*
 * Gives pages narrow access to the application model. The constructor takes pointers to the slices
 * and shared cells and wraps three whole-model calls in closures; the accessors then forward to
 * these. All of them point into the model, so it must outlive this object.
 */
#include "app/PaneServices.h"

#include "app/AppModel.h"

namespace varnok {

TargetItems TargetItems::of(const PaletteModel& palettes, const MacroModel& macros) {
    TargetItems items;
    // Both lists are built anew at each call, so renames and reordering show up; the closures hold
    // the models by reference, which must outlive them.
    items.palettes = [&palettes] {
        std::vector<Item> out;
        for (const KeyPalette& p : palettes.palettes.get()) out.push_back({p.id, p.name});
        return out;
    };
    items.macros = [&macros] {
        std::vector<Item> out;
        for (const Macro& m : macros.macros.get()) out.push_back({m.id, m.name});
        return out;
    };
    return items;
}

// The pointer to the model converts implicitly to each slice because the slices are its base
// classes. That conversion needs the full class definition, so it is done here and the header gets
// by with forward declarations.
PaneServices::PaneServices(AppModel& model, Prefs& prefs, const platform::Platform& platform)
    : prefs(prefs),
      platform(platform),
      palettes_(&model),
      launcher_(&model),
      rules_(&model),
      drafts_(&model),
      macros_(&model),
      window_(&model),
      present_(&model),
      claims_(&model.recordingClaims),
      trusted_(&model.axTrusted),
      refresh_([&model] { model.refreshKM(); }),
      handle_([&model](const std::string& url) { model.handle(url); }),
      sample_([&model](const MacroSamples::Library& library) { model.loadSample({}, library); }) {}

void PaneServices::refreshKM() const { refresh_(); }

Published<WindowSettings>& PaneServices::windowSettings() const { return window_->windowSettings; }
Published<bool>& PaneServices::windowTapFailed() const { return window_->windowTapFailed; }
std::vector<std::string> PaneServices::bttConflicts() const { return window_->bttConflicts(); }

Published<PresentSettings>& PaneServices::presentSettings() const { return present_->presentSettings; }
std::vector<RemapRule> PaneServices::presentKeys(PresentAction action) const { return rules_->presentKeys(action); }

void PaneServices::handleURL(const std::string& url) const { handle_(url); }

void PaneServices::loadSampleMacros(const MacroSamples::Library& library) const { sample_(library); }

} // namespace varnok
