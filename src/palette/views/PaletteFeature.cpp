/*
 * Assembles the palette feature and returns it to the core as a FeaturePlug. make builds a chain
 * in which the arranger serves the arranging, that serves the runner, and the runner serves the
 * center; the plug then carries plain pointers to the center and a shared owner that keeps the
 * whole chain alive. Links to other features are looked up through the core at the moment of use.
 * The snapshot mode stands apart from the chain and draws a sample palette with a state of its
 * own.
 */
#include "palette/views/PaletteFeature.h"

#include "app/Core.h"
#include "app/Engines.h"
#include "app/PaneServices.h"
#include "base/L10n.h"
#include "look/SnapshotPicture.h"
#include "look/Theme.h"
#include "palette/PaletteArranging.h"
#include "palette/PaletteRunner.h"
#include "palette/PaletteState.h"
#include "palette/views/PaletteCenter.h"
#include "palette/views/PaletteListView.h"
#include "palette/views/PalettePane.h"
#include "platform/Environment.h"
#include "platform/Platform.h"
#include "window/WindowArranger.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QVBoxLayout>

#include <memory>

namespace varnok::PaletteFeature {

namespace {

// Declared in the order they are built. A new part goes after the parts it uses, and is reset
// before them in the destructor.
struct Parts {
    std::unique_ptr<WindowArranger> arranger;
    std::unique_ptr<PaletteArranging> arranging;
    std::unique_ptr<PaletteRunner> runner;
    std::unique_ptr<PaletteCenter> center;
    ~Parts() {
        // The center hands picks to the runner, which arranges through the arranger.
        center.reset();
        runner.reset();
        arranging.reset();
        arranger.reset();
    }
};

// detailShot selects the entry at index 1, so the second place here should hold an item whose text
// is to be seen in the detail.
KeyPalette samplePalette() {
    using K = PaletteItem::Kind;
    return KeyPalette::make(L("文章"), {
        PaletteItem::make(K::header, "デモサイト"),
        PaletteItem::make(K::text, "デモページ案内",
                          "【デモページのご案内】\n"
                          "URL：\n"
                          "ユーザー名：demo\n"
                          "パスワード：********\n"
                          "（表示されないときは「Ctrl」キーと「F5」キーで再読み込みするか、"
                          "プライベートウインドウで開いてください）"),
        PaletteItem::make(K::text, "スーパーリロード", "「Ctrl」キーと「F5」キーを同時に押してください。"),
        PaletteItem::make(K::header, "お礼"),
        PaletteItem::make(K::text, "お忙しいところ", "お忙しいところ恐れ入ります。"),
        PaletteItem::make(K::text, "資料を拝見しました", "資料を拝見しました。"),
        PaletteItem::make(K::open, "経理のフォルダ", {}, {"~/Dropbox/経理"}),
    });
}

// The sample palette in its list, its second item selected, inset 12 points on the surface.
class SnapshotFrame : public QWidget {
public:
    // The list keeps a reference to the state, which must outlive this frame. The height is fixed
    // here, while the center works it out from the screen. adjustSize gives the frame its size, as
    // it is grabbed without being shown.
    explicit SnapshotFrame(PaletteState& state) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 12, 12, 12);
        PaletteListView::Options options;
        options.height = 340;
        layout->addWidget(new PaletteListView(state, std::move(options), this));
        adjustSize();
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Theme::surface.now()); }
};

SnapshotMode detailShot(Core& core) {
    SnapshotMode mode;
    mode.name = "palettedetail";
    mode.draw = [&core](const std::string&, std::function<void(int)> finish) {
        // The state is declared before the frame and so destroyed after it. The selection is set
        // before the list is built, and finish receives whatever writing the picture returns.
        PaletteState state(samplePalette(), {});
        state.selected.set(state.palette.items[1].id);
        SnapshotFrame frame(state);
        finish(writeSnapshotPicture(frame.grab().toImage(), core.platform().env));
    };
    return mode;
}

} // namespace

FeatureMaker maker() {
    FeatureMaker m;
    m.name = "palette";
    // The callbacks below hold the core by reference, so the core has to outlive the plug. The
    // platform reference p is used just while make runs.
    m.make = [](Core& core) {
        Engines& engines = core.engines();
        const platform::Platform& p = core.platform();
        auto parts = std::make_shared<Parts>();
        // Without window access or screens both pointers stay null, and the runner is given a null
        // arranger.
        if (p.axWindows && p.screens) {
            parts->arranger = std::make_unique<WindowArranger>(
                *p.axWindows, *p.workspace, *p.screens, *p.scheduler,
                [&core](WindowAction action, std::optional<platform::AXElement> window, bool cycle) {
                    // The link is read at each call, so one installed after this feature still
                    // counts; with none installed the action is dropped.
                    if (const auto& perform = core.featureLinks().windowAction) perform(action, window, cycle);
                });
            parts->arranging = std::make_unique<PaletteArranging>(*parts->arranger);
        }
        PaletteRunner::Services rs{*p.scheduler, engines.steps, *p.workspace, *p.apps, *p.files};
        rs.fileInfo = p.fileInfo;
        rs.log = p.log;
        // Read at the time of use, like the toast below, because these may be set after make has
        // run.
        rs.macros = [&core] { return core.handoffs().macros; };
        rs.arranger = parts->arranging.get();
        parts->runner = std::make_unique<PaletteRunner>(std::move(rs));
        PaletteCenter::Services cs{*p.scheduler, engines.switches, *p.defaults, *parts->runner};
        cs.screens = p.screens;
        cs.pointer = p.eventPost;
        cs.windows = p.ownWindows;
        cs.sound = p.sound;
        // The general pasteboard stands in where the platform offers no separate clipboard.
        cs.clipboard = p.clipboard ? p.clipboard : p.pasteboard;
        cs.toast = [&core] { return core.modelLinks().toast; };
        cs.pasteWithKeys = p.postedKeysReachApps;
        parts->center = std::make_unique<PaletteCenter>(std::move(cs));

        FeaturePlug plug;
        plug.handoffs.palettes = parts->center.get();
        plug.model.palettes = parts->center.get();
        plug.snapshotModes.push_back(detailShot(core));
        plug.panes.push_back(FeaturePane{Feature::palette, [&core](AppModel& model) -> QWidget* {
                                             const auto& links = core.featureLinks();
                                             return new PalettePane(
                                                 PaneServices{model, core.engines().prefs, core.platform()},
                                                 [&links, &model](const RemapRule& rule, QWidget* window) -> QDialog* {
                                                     // links refers to the core's own object, so the
                                                     // sheet is looked up when the page asks for it;
                                                     // without one the page gets no dialog.
                                                     return links.ruleSheet ? links.ruleSheet(model, rule, window)
                                                                            : nullptr;
                                                 });
                                         }});
        // An open palette's place is kept as the program quits, before anything is taken down.
        if (auto* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, app, [weak = std::weak_ptr<Parts>(parts)] {
                if (auto kept = weak.lock(); kept && kept->center) kept->center->close();
            });
        // The plug's pointers to the center are valid as long as this owner is held.
        plug.owner = parts;
        return plug;
    };
    return m;
}

} // namespace varnok::PaletteFeature
