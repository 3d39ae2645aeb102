/*
 * Builds the plug that joins the presentation tools to the core, and draws the pictures that a
 * snapshot run asks for. The maker from feature() creates one PresentCenter, gives its address to
 * the key hand-offs, the model and the special modes, and leaves its ownership with the plug. Key
 * actions and settings pass through the center to the single actions object inside it. The timer
 * and cursor snapshot modes drive that same object with settings of their own, while savePicture()
 * turns their image into a file and a finishing status.
 */
#include "present/views/PresentFeature.h"

#include "app/Core.h"
#include "app/PaneServices.h"
#include "app/Snapshot.h"
#include "keyboard/FeatureSwitch.h"
#include "keyboard/KeyTap.h"
#include "look/Theme.h"
#include "platform/AXWindows.h"
#include "platform/Environment.h"
#include "platform/Events.h"
#include "platform/Platform.h"
#include "present/WhiteboardStore.h"
#include "present/views/CursorOverlayPanel.h"
#include "present/views/DrawSnapshot.h"
#include "present/views/PresentActions.h"
#include "present/views/PresentPane.h"
#include "present/views/PresentPaneShots.h"
#include "present/views/PresentShots.h"
#include "present/views/TimerView.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <QString>

#include <cstdio>
#include <memory>

namespace varnok::PresentFeature {

namespace {

// The presentation tools as the key engine and the model see them.
class PresentCenter final : public handoff::PresentActions, public PresentControl, public SpecialModes {
public:
    // others: the modes this one leaves to whoever had them.
    PresentCenter(Core& core, SpecialModes* others)
        : boards_(core.engines().store, core.platform().log), actions_(services(core, boards_)), others_(others) {}
    // The body runs before the members are destroyed, so a shot still under way, which holds a
    // pointer to actions_, is cancelled while that object exists.
    ~PresentCenter() override { runs_.cancelAll(); }

    // SpecialModes: the presentation shots are this feature's.
    void runSelfTest() override {
        // others_ is the handler found in the shell links when this center was made; with none
        // there, the request is dropped.
        if (others_) others_->runSelfTest();
    }
    void runSnapshot() override {
        if (others_) others_->runSnapshot();
    }
    // The run is a task kept in runs_, so it can be cancelled with this object. The completion
    // ignores its exception pointer: done learns that the run is over, not how it ended.
    void runPresentShots(const std::string& folder, std::function<void()> done) override {
        PresentShots::Services s;
        s.tools = &actions_;
        s.post = actions_.post();
        s.marker = actions_.marker();
        s.setDark = [](bool dark) { Theme::force(dark ? Look::dark : Look::light); };
        runs_.start(PresentShots::run(folder, std::move(s)), [done = std::move(done)](std::exception_ptr) {
            if (done) done();
        });
    }

    void down(PresentAction action) override { actions_.down(action); }
    void up(PresentAction action) override { actions_.up(action); }
    bool drawActive() const override { return actions_.drawActive(); }
    void applySettings(const PresentSettings& live) override { actions_.applySettings(live); }

    varnok::PresentActions& actions() { return actions_; }
    // The functions capture a plain pointer to actions_, so the returned checks may be called only
    // while this center lives.
    PresentChecks checks() {
        varnok::PresentActions* a = &actions_;
        PresentChecks c;
        c.drawUnit = [a] { return a->draw().selfTests(); };
        c.cursorUnit = [] { return PresentCursor::selfTests(); };
        c.timerUnit = [a] { return a->timer().selfTests(); };
        c.drawLive = [a] { return a->drawLiveTests(); };
        c.cursorLive = [a] { return a->cursorLiveTests(); };
        c.timerLive = [a] { return a->timer().liveTests(); };
        c.live = [a] { return a->settings(); };
        c.putBack = [a](const PresentSettings& s) { a->putBackSettings(s); };
        return c;
    }

private:
    // Static because it runs in the constructor's initializer list, before actions_ exists. The
    // store is passed in by reference, so boards_ has to stay declared ahead of actions_.
    static varnok::PresentActions::Services services(Core& core, WhiteboardStore& boards) {
        const platform::Platform& p = core.platform();
        varnok::PresentActions::Services s;
        DrawServices& d = s.draw;
        d.scheduler = p.scheduler;
        d.screens = p.screens;
        // Set only when the platform can post events; otherwise the pointer lookup keeps its
        // default.
        if (auto* post = p.eventPost) d.pointer = [post] { return post->pointerLocation(); };
        d.windows = p.ownWindows;
        d.sound = p.sound;
        d.log = p.log;
        d.memory = p.memory;
        d.boards = &boards;
        // The toast may be plugged in after this feature.
        d.notice = [&core](const std::string& text, const std::string& title) {
            // Looked up again at each notice; while no toast is plugged in, the text is dropped.
            if (Toast* toast = core.modelLinks().toast) toast->show(text, title);
        };
        d.desktopFolder = [] {
            return std::filesystem::path(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation).toStdString());
        };
        s.screens = p.screens;
        s.taps = p.eventTaps;
        s.statusBar = p.statusBar;
        s.post = p.eventPost;
        s.marker = KeyTap::mark;
        // Asks the platform at each call, so a change of the setting while the program runs is
        // seen.
        if (auto* motion = p.reduceMotion) s.reduceMotion = [motion] { return motion->on(); };
        FeatureSwitch& switches = core.engines().switches;
        // Refers to the engines' own switches, so the core has to outlive the actions object.
        s.featureActive = [&switches] { return switches.active(Feature::present); };
        return s;
    }

    // Members are destroyed from the bottom up: the tasks go first, then the actions, and last the
    // store the actions point to. Keep this order.
    WhiteboardStore boards_;
    varnok::PresentActions actions_;
    SpecialModes* others_;
    TaskScope runs_;
};

// Writes the snapshot's picture and ends the run with its status.
void savePicture(Core& core, const QImage& image, const std::function<void(int)>& finish) {
    // Calls finish once on each path: nothingToDraw for a null image, notWritten when there is no
    // path or saving fails, drawn otherwise.
    if (image.isNull()) {
        std::fprintf(stderr, "varnok: the presentation tools gave no picture\n");
        finish(Snapshot::nothingToDraw);
        return;
    }
    // Without an environment, or without a path in it, this is empty and the test below ends the
    // run before any save is tried.
    const std::string path = core.platform().env ? Snapshot::path(*core.platform().env).value_or("") : "";
    if (path.empty() || !image.save(QString::fromStdString(path), "PNG")) {
        std::fprintf(stderr, "varnok: cannot write the snapshot to %s\n", path.c_str());
        finish(Snapshot::notWritten);
        return;
    }
    finish(Snapshot::drawn);
}

// Takes the first display as the primary one. With no screen service, no display or a scale that
// is not positive, it answers 2.
double primaryScale(Core& core) {
    if (auto* screens = core.platform().screens) {
        const auto displays = screens->displays();
        if (!displays.empty() && displays.front().scale > 0) return displays.front().scale;
    }
    return 2;
}

// The image is allocated in device pixels and then told its ratio, so the widget still paints in
// its own units: 300 by 200 at scale 2 gives 600 by 400 pixels. A null widget gives a null image,
// which savePicture() reports as nothing to draw.
QImage render(QWidget* widget, double scale) {
    if (!widget) return {};
    QImage out(static_cast<int>(widget->width() * scale), static_cast<int>(widget->height() * scale),
               QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(scale);
    // A new QImage has uninitialised pixels; without this, places the widget leaves unpainted
    // would show garbage.
    out.fill(Qt::transparent);
    widget->render(&out);
    return out;
}

// Needs none of the live tools. A name that DrawSnapshot does not know becomes a null image, and
// so ends as nothingToDraw.
SnapshotMode picture(const char* name, Core& core) {
    SnapshotMode mode;
    mode.name = name;
    mode.draw = [&core](const std::string& asked, std::function<void(int)> finish) {
        const auto picture = DrawSnapshot::pictureFor(asked);
        savePicture(core, picture ? DrawSnapshot::draw(*picture, 1440, 900, 1) : QImage(), finish);
    };
    return mode;
}

// "breaktimer": a 600 s run 1.2 s in; "breaktimer:finished": a 1 s run after 2 s.
SnapshotMode timerPicture(const char* name, Core& core, varnok::PresentActions& tools) {
    SnapshotMode mode;
    mode.name = name;
    mode.draw = [&core, &tools](const std::string& asked, std::function<void(int)> finish) {
        const bool finished = asked == "breaktimer:finished";
        // Starts from the defaults with the sound off, so the stored timer options do not shape
        // the picture.
        PresentSettings quiet;
        quiet.timer.sound = false;
        tools.applySettings(quiet);
        tools.timer().start(finished ? 1.0 : 600.0, false);
        // The picture is taken in a later callback, so core and tools, held by reference, must
        // still exist then. This mode needs a platform scheduler.
        core.platform().scheduler->after(finished ? 2.0 : 1.2, [&core, &tools, finish = std::move(finish)] {
            // Rendered before the timer is stopped; the image is a copy, so stopping it afterwards
            // does not change the picture.
            const QImage image = render(tools.timer().panel(), primaryScale(core));
            tools.timer().stop();
            savePicture(core, image, finish);
        });
    };
    return mode;
}

// "cursor:<style>": the shape at size 48 on grey; the spotlight over the first screen with its hole.
SnapshotMode cursorPicture(Core& core, varnok::PresentActions& tools) {
    SnapshotMode mode;
    mode.name = "cursor:";
    mode.draw = [&core, &tools](const std::string& asked, std::function<void(int)> finish) {
        // Cuts off the seven characters of the prefix: "cursor:spotlight" leaves "spotlight".
        // substr() throws for a shorter text, so this mode must be chosen only for names that
        // begin with the prefix.
        const auto style = caseNamed<CursorStyle>(asked.substr(std::string("cursor:").size()));
        if (!style) {
            std::fprintf(stderr, "varnok: no cursor style \"%s\"\n", asked.c_str());
            finish(Snapshot::nothingToDraw);
            return;
        }
        PresentSettings s;
        s.cursor.enabled = true;
        s.cursor.style = *style;
        s.cursor.size = 48;
        s.cursor.show = CursorShowMode::always;
        tools.applySettings(s);
        PresentCursor& cursor = tools.cursor();
        const double scale = primaryScale(core);
        // Room for the 48-unit shape with a margin. The spotlight takes the first display's frame
        // instead, and keeps this area when there is no display.
        platform::Rect area{0, 0, 240, 160};
        if (*style == CursorStyle::spotlight) {
            const auto displays = core.platform().screens ? core.platform().screens->displays()
                                                          : std::vector<platform::Display>{};
            if (!displays.empty()) area = displays.front().frame;
        }
        // Moved before any panel is read, because the panels' frames and images are taken below.
        // For the small area the centre is 120, 80.
        cursor.moveTo(area.center());
        QImage out(static_cast<int>(area.width * scale), static_cast<int>(area.height * scale),
                   QImage::Format_ARGB32_Premultiplied);
        out.setDevicePixelRatio(scale);
        out.fill(QColor::fromRgbF(0.55f, 0.55f, 0.55f));
        {
            // The inner scope ends the painter before the image is handed on; an image should not
            // be saved while a painter is active on it.
            QPainter p(&out);
            auto put = [&](CursorOverlayPanel* panel) {
                if (!panel) return;
                const platform::Rect f = panel->frame();
                // Panel frames share the area's coordinates, so its origin is subtracted: a panel
                // at x 1500 on a display that begins at 1440 is drawn at 60.
                p.drawImage(QPointF(f.x - area.x, f.y - area.y), panel->image(scale));
            };
            if (*style == CursorStyle::spotlight) {
                // Only the first panel is drawn, to go with the first display chosen above; with
                // no panel the picture stays plain grey.
                if (!cursor.spotPanels().empty()) put(cursor.spotPanels().front().panel.get());
            } else {
                put(cursor.pointerPanel());
            }
        }
        cursor.stop();
        savePicture(core, out, finish);
    };
    return mode;
}

} // namespace

FeatureMaker feature() {
    FeatureMaker maker;
    maker.name = "present";
    maker.make = [](Core& core) {
        // The present handler is read before this plug replaces it. Read afterwards, it could be
        // the center itself, and runSelfTest() would call itself without end.
        auto center = std::make_shared<PresentCenter>(core, core.shellLinks().modes);
        FeaturePlug plug;
        // These links and the functions below hold the bare address; plug.owner keeps the center
        // alive for them.
        plug.handoffs.present = center.get();
        plug.model.present = center.get();
        plug.shell.modes = center.get();
        plug.features.suppressWindowDrag = [c = center.get()] { return c->actions().suppressWindowDrag(); };
        plug.features.presentChecks = [c = center.get()] { return std::optional(c->checks()); };
        for (const char* name : {"drawing", "whiteboard", "whiteboard:dark"})
            plug.snapshotModes.push_back(picture(name, core));
        for (const char* name : {"breaktimer", "breaktimer:finished"})
            plug.snapshotModes.push_back(timerPicture(name, core, center->actions()));
        plug.snapshotModes.push_back(cursorPicture(core, center->actions()));
        for (SnapshotMode& mode : PresentPaneShots::modes(core)) plug.snapshotModes.push_back(std::move(mode));
        plug.panes.push_back(FeaturePane{Feature::present, [&core](AppModel& model) -> QWidget* {
                                             // The defaults are dereferenced, so the pane needs a
                                             // platform that has them. The pane is made without a
                                             // parent, and the caller takes it over.
                                             const platform::Platform& p = core.platform();
                                             return new PresentPane({PaneServices{model, core.engines().prefs, p}, *p.defaults,
                                                                     p.eventTaps, p.sound, p.macDesktop, p.keysActOnDesktop});
                                         }});
        // An open whiteboard is written as the program quits, before anything is taken down.
        if (auto* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, app, [weak = std::weak_ptr<PresentCenter>(center)] {
                // The weak pointer keeps this connection from prolonging the center's life; if the
                // center is already gone, there is nothing to close.
                if (auto c = weak.lock()) c->actions().draw().closeAll();
            });
        plug.owner = center;
        return plug;
    };
    return maker;
}

} // namespace varnok::PresentFeature
