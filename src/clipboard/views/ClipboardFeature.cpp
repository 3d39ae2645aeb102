/*
 * Builds the clipboard history and the picker's center when the core calls make, and returns them
 * in a plug together with the pane and the snapshot modes. A shared Parts owns both objects: the
 * plug holds it as its owner, the snapshot modes hold it weakly, and the other users get plain
 * pointers or references into it. A snapshot drives the same history and center as the running
 * program.
 */
#include "clipboard/views/ClipboardFeature.h"

#include "clipboard/ClipboardRelative.h"

#include "app/Core.h"
#include "app/PaneServices.h"
#include "clipboard/ClipboardHistory.h"
#include "clipboard/ClipboardState.h"
#include "clipboard/views/ClipboardCenter.h"
#include "clipboard/views/ClipboardListView.h"
#include "clipboard/views/ClipboardPane.h"
#include "clipboard/views/ClipboardPanel.h"
#include "platform/Environment.h"
#include "look/SnapshotPicture.h"
#include "platform/Platform.h"

#include <QImage>
#include <QString>

#include <memory>

namespace varnok::ClipboardFeature {

namespace {

// Both objects sit on the heap, so the addresses handed out in make stay valid for as long as the
// Parts lives.
struct Parts {
    std::unique_ptr<ClipboardHistory> history;
    std::unique_ptr<ClipboardCenter> center;
    ~Parts() {
        // The picker reads the history.
        center.reset();
        history.reset();
    }
};

// The picker over the history as it was read, its second entry selected; "clipboardpicker:QUERY"
// filters first.
SnapshotMode picker(Core& core, std::weak_ptr<Parts> weak, const char* name) {
    SnapshotMode mode;
    mode.name = name;
    mode.draw = [&core, weak](const std::string& asked, std::function<void(int)> finish) {
        // The mode does not keep the parts alive; once the plug's owner is gone, a drawing ends
        // with status 1.
        const std::shared_ptr<Parts> parts = weak.lock();
        if (!parts) {
            finish(1);
            return;
        }
        parts->history->update();
        ClipboardCenter& center = *parts->center;
        center.show();
        ClipboardState* state = center.state();
        if (!state || !center.view()) {
            finish(1);
            return;
        }
        const auto colon = asked.find(':');
        // The query is what follows the first colon, so "clipboardpicker:a:b" filters by "a:b". It
        // is set before the selection moves, so the step is taken in the filtered list.
        if (colon != std::string::npos) state->query.set(asked.substr(colon + 1));
        state->move(1);
        // The picture is taken before close(), which sets the center's view to null.
        const QImage image = center.view()->grab().toImage();
        const int status = writeSnapshotPicture(image, core.platform().env);
        center.close();
        finish(status);
    };
    return mode;
}

} // namespace

FeatureMaker maker() {
    FeatureMaker m;
    m.name = "clipboard";
    m.make = [](Core& core) {
        Engines& engines = core.engines();
        const platform::Platform& p = core.platform();
        if (p.env) ClipboardRelative::useLocaleOf(*p.env);
        auto parts = std::make_shared<Parts>();
        Store* store = &engines.store;
        parts->history = std::make_unique<ClipboardHistory>(
            ClipboardHistory::services(p, engines.switches, [store] { return store->localFolder(); }));
        StepRunner* steps = &engines.steps;
        // The scheduler is dereferenced here, so the platform must have one. Screens, pointer and
        // sound go over as pointers, which the center tests before use.
        ClipboardCenter::Services cs{*parts->history, *p.scheduler, engines.switches};
        cs.screens = p.screens;
        cs.pointer = p.eventPost;
        cs.windows = p.ownWindows;
        cs.sound = p.sound;
        cs.press = [steps](const KeyCombo& combo) { steps->press(combo, true); };
        // Looked up at each notice, so a toast linked after this point is still found.
        cs.toast = [&core] { return core.modelLinks().toast; };
        cs.pasteWithKeys = p.postedKeysReachApps;
        parts->center = std::make_unique<ClipboardCenter>(std::move(cs));

        FeaturePlug plug;
        plug.model.clipboard = parts->history.get();
        plug.handoffs.clipboard = parts->center.get();
        ClipboardHistory* history = parts->history.get();
        plug.panes.push_back(FeaturePane{Feature::clipboard, [&core, &engines, history](AppModel& model) -> QWidget* {
                                             const platform::Platform& pl = core.platform();
                                             // Read once a run: the first page to show it may come first.
                                             history->update();
                                             return new ClipboardPane(ClipboardPane::Services{
                                                 PaneServices{model, engines.prefs, pl}, *history, engines.switches, engines.notifications,
                                                 pl.apps, pl.dialogs, pl.eventTaps, pl.fileInfo, &engines.caps,
                                                 pl.keysActOnDesktop});
                                         }});
        plug.snapshotModes.push_back(picker(core, parts, "clipboardpicker"));
        plug.snapshotModes.push_back(picker(core, parts, "clipboardpicker:"));
        // Without this the parts would be destroyed as make returns, and the pointers put in the
        // plug above would dangle.
        plug.owner = parts;
        return plug;
    };
    return m;
}

} // namespace varnok::ClipboardFeature
