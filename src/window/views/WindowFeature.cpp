/*
 * Joins the window drag, the window actions and the two snap panels into one object and plugs it
 * into the core. The maker first checks that the platform offers the services needed, then builds
 * a shared WindowCenter and hands out plain pointers to it as the key engine's target, the model's
 * drag control and the source of the settings pane. The plug's owner entry holds the shared
 * pointer behind them. Drag and actions work on the same SnapMemory.
 */
#include "window/views/WindowFeature.h"

#include "window/views/WindowPane.h"
#include "window/views/WindowSnapshots.h"

#include "app/Core.h"
#include "app/Engines.h"
#include "app/PaneServices.h"
#include "keyboard/KeyTap.h"
#include "platform/BundleInfo.h"
#include "platform/Platform.h"
#include "window/WindowActions.h"
#include "window/WindowDrag.h"
#include "window/views/SnapPanels.h"

#include <memory>

namespace varnok::WindowFeature {

namespace {

class WindowCenter final : public handoff::WindowActions, public WindowDragControl {
public:
    // Both panels get their own height and motion callbacks, which ask the platform again when
    // called, so a changed screen or Reduce Motion setting needs no rebuilding here.
    explicit WindowCenter(Core& core)
        : platform_(core.platform()), caps_(&core.engines().caps), snaps_(std::make_shared<SnapMemory>(*platform_.axWindows)),
          preview_(QtSnapPanel::Style::preview, heightOf(platform_), motionOf(platform_)),
          outline_(QtSnapPanel::Style::outline, heightOf(platform_), motionOf(platform_)),
          drag_(services(core)), actions_(MacroWindowOp(platform_), *snaps_) {}

    // handoff::WindowActions: the key engine's window targets.
    void perform(WindowAction action, bool cycle) override { actions_.perform(action, std::nullopt, cycle); }
    // WindowDragControl
    bool configure(const WindowSettings& settings) override { return drag_.configure(settings); }

    varnok::WindowActions& actions() { return actions_; }
    WindowPane::Services paneServices(const PaneServices& pane) {
        return {pane, *platform_.scheduler, *platform_.defaults, platform_.dialogs, platform_.apps, platform_.fileInfo,
                [this] { return drag_.lastResult; }, platform_.eventTaps, caps_, platform_.keysActOnDesktop};
    }
    WindowDrag& drag() { return drag_; }
    WindowParts parts() { return {&drag_, &actions_, snaps_.get(), &preview_, &outline_}; }

    // Guards the pointers that services() and the constructor dereference without a check. A
    // service newly dereferenced there has to be added here too; bundle and reduceMotion are left
    // out because their users handle null.
    static bool canRun(const platform::Platform& p) {
        return p.scheduler && p.eventTaps && p.permissions && p.axWindows && p.workspace && p.screens && p.ownWindows;
    }

private:
    static std::function<double()> heightOf(const platform::Platform& p) {
        return [screens = p.screens] { return WindowDrag::primaryHeight(*screens); };
    }
    // Without a motion service the answer is false, so the preview fades as usual.
    static std::function<bool()> motionOf(const platform::Platform& p) {
        return [motion = p.reduceMotion] { return motion && motion->on(); };
    }
    // Called while drag_ is being initialised, so it may read only members declared above drag_.
    // The name built from the bundle identifier falls back to kOwnBundleID when there is no bundle
    // or it has no identifier.
    WindowDrag::Services services(Core& core) {
        const platform::Platform& p = platform_;
        std::string bundle = p.bundle ? p.bundle->identifier().value_or(std::string(platform::kOwnBundleID))
                                      : std::string(platform::kOwnBundleID);
        KeyTap& tap = core.engines().keyTap;
        return WindowDrag::Services{*p.scheduler,
                                    *p.eventTaps,
                                    *p.permissions,
                                    *p.axWindows,
                                    *p.workspace,
                                    *p.screens,
                                    *p.ownWindows,
                                    snaps_,
                                    preview_,
                                    outline_,
                                    [&tap] { tap.noteClickFromWindowDrag(); },
                                    [&core] { return core.suppressWindowDrag(); },
                                    bundle + ".window",
                                    KeyTap::mark};
    }

    // Members are built in this order: platform_ and snaps_ serve the ones below, and the panels
    // must exist before drag_ receives them.
    const platform::Platform& platform_;
    const CapsMapping* caps_;
    std::shared_ptr<SnapMemory> snaps_;
    QtSnapPanel preview_;
    QtSnapPanel outline_;
    WindowDrag drag_;
    varnok::WindowActions actions_;
};

} // namespace

FeatureMaker feature() {
    FeatureMaker maker;
    maker.name = "window";
    maker.make = [](Core& core) {
        FeaturePlug plug;
        // An unfit platform gets the plug back untouched, without pane, handoffs or snapshot
        // modes.
        if (!WindowCenter::canRun(core.platform())) return plug;
        auto center = std::make_shared<WindowCenter>(core);
        plug.handoffs.windows = center.get();
        plug.model.windowDrag = center.get();
        plug.features.windowAction = [c = center.get()](WindowAction action, std::optional<platform::AXElement> window,
                                                        bool cycle) { c->actions().perform(action, window, cycle); };
        plug.features.windowParts = [c = center.get()]() -> std::optional<WindowParts> { return c->parts(); };
        plug.snapshotModes = WindowSnapshots::modes(core);
        plug.panes.push_back(FeaturePane{Feature::window, [c = center.get(), &core](AppModel& model) -> QWidget* {
                                             return new WindowPane(c->paneServices(
                                                 PaneServices{model, core.engines().prefs, core.platform()}));
                                         }});
        // The lambdas and handoffs above hold raw pointers, so this shared pointer must live as
        // long as they can be called.
        plug.owner = center;
        return plug;
    };
    return maker;
}

} // namespace varnok::WindowFeature
