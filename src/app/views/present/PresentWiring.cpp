/*
 * Plugs the presentation tools into the core and adds snapshot modes for their pictures. One
 * PresentCentre owns the whiteboard store and the actions, and serves both the key engine and the
 * model by forwarding to those actions. The snapshot modes do not use it: they draw through
 * DrawSnapshot and report an exit code.
 */
#include "app/views/present/PresentWiring.h"

#include "app/Core.h"
#include "app/views/snapshot/Snapshot.h"
#include "keyboard/FeatureSwitch.h"
#include "platform/Environment.h"
#include "platform/Events.h"
#include "platform/Platform.h"
#include "platform/AXWindows.h"
#include "present/WhiteboardStore.h"
#include "present/views/DrawSnapshot.h"
#include "present/views/PresentActions.h"

#include <QImage>
#include <QStandardPaths>
#include <QString>

#include <cstdio>
#include <memory>

namespace varnok::PresentWiring {

namespace {

// The presentation tools as the key engine and the model see them.
class PresentCentre final : public handoff::PresentActions, public PresentControl {
public:
    // boards_ must be declared before actions_: members are built in declaration order, and the
    // actions' services carry a pointer to the store. Destruction runs the other way, so the store
    // outlasts its user.
    PresentCentre(Core& core)
        : boards_(core.engines().store, core.platform().log), actions_(services(core, boards_)) {}

    void down(PresentAction action) override { actions_.down(action); }
    void up(PresentAction action) override { actions_.up(action); }
    bool drawActive() const override { return actions_.drawActive(); }
    void applySettings(const PresentSettings& live) override { actions_.applySettings(live); }

    varnok::PresentActions& actions() { return actions_; }

private:
    // Static because it runs while the centre is still being constructed; it works from its
    // arguments alone.
    static varnok::PresentActions::Services services(Core& core, WhiteboardStore& boards) {
        const platform::Platform& p = core.platform();
        varnok::PresentActions::Services s;
        DrawServices& d = s.draw;
        d.scheduler = p.scheduler;
        d.screens = p.screens;
        // Without this platform part the function stays empty; reduceMotion below follows the same
        // pattern.
        if (auto* post = p.eventPost) d.pointer = [post] { return post->pointerLocation(); };
        d.windows = p.ownWindows;
        d.sound = p.sound;
        d.log = p.log;
        d.boards = &boards;
        // The toast may be plugged in after this feature.
        d.notice = [&core](const std::string& text, const std::string& title) {
            if (Toast* toast = core.modelLinks().toast) toast->show(text, title);
        };
        d.desktopFolder = [] {
            return std::filesystem::path(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation).toStdString());
        };
        s.screens = p.screens;
        s.taps = p.eventTaps;
        s.statusBar = p.statusBar;
        if (auto* motion = p.reduceMotion) s.reduceMotion = [motion] { return motion->on(); };
        FeatureSwitch& switches = core.engines().switches;
        // Asks the switch at call time, so turning the feature on or off needs no new services.
        s.featureActive = [&switches] { return switches.active(Feature::present); };
        return s;
    }

    WhiteboardStore boards_;
    varnok::PresentActions actions_;
};

SnapshotMode picture(const char* name, Core& core) {
    SnapshotMode mode;
    mode.name = name;
    // Each path calls finish once and then ends. An unknown picture name yields a null image and
    // so takes the same exit as a drawing that failed.
    mode.draw = [&core](const std::string& asked, std::function<void(int)> finish) {
        const auto picture = DrawSnapshot::pictureFor(asked);
        const QImage image = picture ? DrawSnapshot::draw(*picture) : QImage();
        if (image.isNull()) {
            std::fprintf(stderr, "varnok: the drawing gave no picture\n");
            finish(Snapshot::nothingToDraw);
            return;
        }
        // A missing environment or path becomes an empty string, which is reported as not written
        // without trying to save.
        const std::string path = core.platform().env ? Snapshot::path(*core.platform().env).value_or("") : "";
        if (path.empty() || !image.save(QString::fromStdString(path), "PNG")) {
            std::fprintf(stderr, "varnok: cannot write the snapshot to %s\n", path.c_str());
            finish(Snapshot::notWritten);
            return;
        }
        finish(Snapshot::drawn);
    };
    return mode;
}

} // namespace

FeatureMaker feature() {
    FeatureMaker maker;
    maker.name = "present";
    maker.make = [](Core& core) {
        auto centre = std::make_shared<PresentCentre>(core);
        FeaturePlug plug;
        // The plug holds bare pointers to the centre, and so does the drag callback; the shared
        // pointer in plug.owner is what keeps it alive for them.
        plug.handoffs.present = centre.get();
        plug.model.present = centre.get();
        plug.features.suppressWindowDrag = [c = centre.get()] { return c->actions().suppressWindowDrag(); };
        for (const char* name : {"drawing", "whiteboard", "whiteboard:dark"})
            plug.snapshotModes.push_back(picture(name, core));
        plug.owner = centre;
        return plug;
    };
    return maker;
}

} // namespace varnok::PresentWiring
