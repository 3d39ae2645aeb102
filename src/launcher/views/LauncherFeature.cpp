/*
 * Builds the plug that gives the core a single pane, whose factory makes a LauncherPane from the
 * model it is handed and the engines captured here.
 */
#include "launcher/views/LauncherFeature.h"

#include "app/Core.h"
#include "app/Engines.h"
#include "app/PaneServices.h"
#include "launcher/views/LauncherPane.h"

namespace varnok::LauncherFeature {

FeatureMaker maker() {
    FeatureMaker m;
    m.name = "launcher";
    m.make = [](Core& core) {
        FeaturePlug plug;
        // The engines are captured by reference, so they must outlive this factory.
        plug.panes.push_back(FeaturePane{Feature::launcher, [&engines = core.engines()](AppModel& model) -> QWidget* {
                                             return new LauncherPane(PaneServices{model, engines.prefs, engines.platform});
                                         }});
        return plug;
    };
    return m;
}

} // namespace varnok::LauncherFeature
