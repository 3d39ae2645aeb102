/*
 * Connects the remap views to the core through one FeaturePlug. The plug carries factories for the
 * two pages, the rule sheet and the menu path editor, and each of them makes its own RemapServices
 * from the model and the core's engines when it is called. The factories hold the core by
 * reference, so it must outlive the plug.
 */
#include "remap/views/RemapFeature.h"

#include "look/AppPicker.h"
#include "app/Core.h"
#include "app/Engines.h"
#include "launcher/EntryEditing.h"
#include "platform/AppDirectory.h"
#include "platform/Dialogs.h"
#include "platform/FileInfo.h"
#include "platform/Platform.h"
#include "remap/views/MenuPathEditor.h"
#include "remap/views/RemapEditSheet.h"
#include "remap/views/RemapPane.h"
#include "remap/views/RemapServices.h"

#include <memory>
#include <utility>

namespace varnok {

// Takes the first application picked and returns nothing when the choice is cancelled or empty.
// Without file information the identifier is not filled in.
std::optional<ChosenApp> PanelAppChooser::chooseApplication(const std::string& prompt) {
    const auto chosen = AppPicker::choose(platform_, prompt);
    if (!chosen || chosen->empty()) return std::nullopt;
    const std::filesystem::path& path = chosen->front();
    ChosenApp app;
    app.path = path.string();
    if (platform_.fileInfo) {
        app.bundleID = platform_.fileInfo->bundleIdentifier(path).value_or("");
        app.name = EntryEditing::withoutAppSuffix(platform_.fileInfo->displayName(path));
    }
    // Also covers an empty display name: a bundle called Example.app then gets the name Example.
    if (app.name.empty()) app.name = EntryEditing::withoutAppSuffix(path.filename().string());
    return app;
}

RemapServices RemapServices::of(AppModel& model, Engines& engines) {
    RemapServices s{PaneServices{model, engines.prefs, engines.platform}};
    s.caps = &engines.caps;
    s.menus = &engines.menus;
    return s;
}

namespace RemapFeature {

FeatureMaker maker() {
    FeatureMaker m;
    m.name = "remap";
    m.make = [](Core& core) {
        auto chooser = std::make_shared<PanelAppChooser>(core.platform());
        FeaturePlug plug;
        // The model gets a bare pointer. The shared owner set at the end keeps the chooser alive
        // as long as the plug.
        plug.model.appChooser = chooser.get();
        for (const auto& page : {std::pair{Feature::swap, RemapSection::swap},
                                 std::pair{Feature::remap, RemapSection::shortcut}}) {
            // Copied out of the loop variable, since the factory runs long after the loop has
            // ended.
            const RemapSection section = page.second;
            plug.panes.push_back(FeaturePane{page.first, [&core, section](AppModel& model) -> QWidget* {
                                                 return new RemapPane(RemapServices::of(model, core.engines()), section);
                                             }});
        }
        plug.features.ruleSheet = [&core](AppModel& model, const RemapRule& rule, QWidget* window) -> QDialog* {
            // No section is passed, so the sheet does not narrow the target kinds by section.
            return new RemapEditSheet(RemapServices::of(model, core.engines()), rule, std::nullopt, window);
        };
        plug.features.menuPathEditor = [&core](AppModel& model, const Binding<std::vector<std::string>>& path,
                                               const std::vector<std::string>& apps, QWidget* parent) -> MenuPathField* {
            return new MenuPathEditor(RemapServices::of(model, core.engines()), path, apps, parent);
        };
        plug.owner = chooser;
        return plug;
    };
    return m;
}

} // namespace RemapFeature

} // namespace varnok
