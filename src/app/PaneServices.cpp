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

} // namespace varnok
