/*
 * Renders the step editors off the page into images and passes what the save returns to the
 * caller's finish function. The mode picks one of two paths: the two shelf modes draw the tile
 * column alone, and the remaining mode draws a step list over a made-up macro. The list path first
 * sets up the state its cards read: a binding onto the sample, replaced editor services, and a
 * running step and a failed result on the shared macro model. Both paths settle the widget's size
 * before the common grab, since the grab takes the widget at whatever size it then has.
 */
#include "macro/views/StepSnapshots.h"

#include "app/Core.h"
#include "app/SnapshotModes.h"
#include "look/Theme.h"
#include "macro/MacroModel.h"
#include "macro/views/MacroPaneSnapshots.h"
#include "macro/views/MacroSnapshots.h"
#include "macro/views/StepEditorServices.h"
#include "macro/views/StepListView.h"
#include "macro/views/StepShelf.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace varnok::StepSnapshots {

namespace {

using K = MacroStep::Kind;

// Starts from the kind's own defaults and lets f change only what the picture needs; without f the
// step stays as made, which is how the plain cards come about.
MacroStep sample(K kind, const std::function<void(MacroStep&)>& f = {}) {
    MacroStep s = MacroStep::make(kind);
    if (f) f(s);
    return s;
}

// The steps together with the ids of two of them, which the drawing later marks as the running one
// and the one just tried.
struct Sample {
    std::vector<MacroStep> steps;
    Uuid running, tried;
};

// One card of every kind; the ifMac holds a repeat that holds an ifThen.
Sample sampleSteps() {
    Sample out;
    // Nested steps are held by value, so the tree is built from the inside out: cond is copied
    // into repeat, and repeat into mac. A change to cond after that would not reach the copies.
    MacroStep cond = sample(K::ifThen, [](MacroStep& s) {
        s.mode = "time";
        s.start = "22:00";
        s.end = "06:00";
        s.then = {sample(K::notify, [](MacroStep& n) { n.text = "夜の分です"; })};
    });
    MacroStep repeat = sample(K::repeatSteps, [&](MacroStep& s) {
        s.count = 5;
        s.then = {cond};
    });
    MacroStep mac = sample(K::ifMac, [&](MacroStep& s) {
        s.macs = {"Studio"};
        s.then = {repeat};
        s.otherwise = {sample(K::wait, [](MacroStep& w) { w.seconds = 1; })};
    });
    // The text and key steps are made ahead of the list because their ids are needed below; the
    // copies put into the list keep the same ids, so the marks find their cards.
    MacroStep text = sample(K::text, [](MacroStep& s) {
        s.text = "今月の提出ファイルです。";
        s.memo = "送り状の最初の行";
    });
    MacroStep key = sample(K::key, [](MacroStep& s) { s.key = KeyCombo{1, 0x100}; });
    out.running = key.id;
    out.tried = text.id;
    out.steps = {
        sample(K::openPages, [](MacroStep& s) { s.urls = {"https://mail.google.com/", ""}; }),
        sample(K::openFile, [](MacroStep& s) { s.path = "~/経理/{日時:yyyy-MM}"; }),
        sample(K::openApp, [](MacroStep& s) { s.appPath = "/Applications/Numbers.app"; }),
        sample(K::placeWindow, [](MacroStep& s) { s.spot = WindowSpot::topLeft, s.dx = 100, s.dy = 50; }),
        key,
        text,
        sample(K::menu, [](MacroStep& s) { s.menu = {"ファイル", "書き出す", "PDF…"}; }),
        sample(K::wait, [](MacroStep& s) { s.off = true; }),
        mac,
        sample(K::setVar, [](MacroStep& s) { s.varName = "月", s.text = "{日時:M}"; }),
        sample(K::editText, [](MacroStep& s) { s.varName = "月", s.mode = "replace", s.find = " ", s.keepGoing = true; }),
        sample(K::clipboard, [](MacroStep& s) { s.mode = "get", s.varName = "写し"; }),
        sample(K::ask, [](MacroStep& s) { s.text = "何月分ですか？", s.varName = "月"; }),
        sample(K::confirm, [](MacroStep& s) { s.text = "送信してよいですか？"; }),
        sample(K::notify),   // incomplete: nothing to tell
        sample(K::callMacro),
        sample(K::shell, [](MacroStep& s) { s.text = "date +%Y%m", s.varName = "年月"; }),
        sample(K::waitFor, [](MacroStep& s) { s.mode = "window", s.text = "受信トレイ"; }),
        sample(K::fileOp, [](MacroStep& s) { s.mode = "move", s.path = "~/Downloads/請求書.pdf", s.dest = "~/経理"; }),
        sample(K::chromeTab),
        sample(K::windowOp, [](MacroStep& s) { s.mode = "size", s.dx = 1200, s.dy = 800; }),
        sample(K::click, [](MacroStep& s) { s.dx = 120, s.dy = 48, s.clicks = 2; }),
        sample(K::click, [](MacroStep& s) { s.mode = "image"; }),
        sample(K::appleScript, [](MacroStep& s) { s.text = "tell application \"Finder\" to get name of front window"; }),
    };
    return out;
}

// The ground the editor stands on.
class Ground : public QWidget {
public:
    // The widget paints its whole area itself, so the picture has the theme's ground behind and
    // between the cards.
    explicit Ground(QWidget* parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Theme::ground.now());
    }
};

// Layouts only settle once the widget is shown and its posted events have run, hence the events
// are processed both before and after the size is adjusted. A caller that needs an exact size has
// to fix it beforehand, or adjustSize puts the hinted size in its place.
int drawn(Core& core, QWidget& widget) {
    widget.show();
    QApplication::processEvents();
    widget.adjustSize();
    QApplication::processEvents();
    const QImage image = widget.grab().toImage();
    widget.hide();
    return MacroSnapshots::save(core, image);
}

void draw(Core& core, const std::string& mode, const std::function<void(int)>& finish) {
    const PaneServices pane = core.paneServices();
    MacroModel& model = pane.macroModel();
    if (mode == "stepshelf" || mode == "stepshelf:off") {
        Ground ground;
        auto* l = new QVBoxLayout(&ground);
        l->setContentsMargins(0, 0, 0, 0);
        auto* shelf = new StepShelf(model, mode == "stepshelf", &ground);
        // A scroll bar would take width from the tiles and show up in the picture.
        shelf->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        l->addWidget(shelf);
        // The whole column: long labels wrap at the shelf's width.
        QWidget* inside = shelf->widget();
        const int height = inside->hasHeightForWidth() ? inside->heightForWidth(StepShelf::shelfWidth) : inside->sizeHint().height();
        ground.resize(StepShelf::shelfWidth, std::max(height, inside->sizeHint().height()));
        // Fixing the size keeps the adjustSize in drawn from shrinking the ground back to the
        // scroll area's own hint, which is smaller than the full column may be.
        ground.setFixedSize(ground.size());
        finish(drawn(core, ground));
        return;
    }
    // The column the editor gives its steps in the window shown, measured before the sample is set.
    const int column = MacroPaneSnapshots::stepColumnWidth(core);
    // Shared by both lambdas of the root binding, so anything the list writes lands in the same
    // steps it reads back.
    auto sample = std::make_shared<Sample>(sampleSteps());
    // Starts from the installed services and replaces what would differ from one Mac to the next:
    // the known names, this Mac's name and the permission answer. The name "Studio" matches the
    // one in the ifMac sample.
    StepEditorServices services = StepEditorServices::installed();
    services.knownMacs = [] { return std::vector<std::string>{"Studio", "MacBook Air"}; };
    services.machine = "Studio";
    services.permitted = [] { return false; };
    StepListContext c;
    c.pane.emplace(pane);
    c.root = {[sample] { return sample->steps; }, [sample](const std::vector<MacroStep>& v) { sample->steps = v; }};
    c.macro = Uuid::random();
    // The context keeps a pointer to this local. It is declared before the ground, so the ground
    // and the list inside it are destroyed first.
    c.services = &services;
    model.runningStep.set(sample->running);
    model.stepResult.set(MacroModel::StepResult{sample->tried, false, "「Numbers」が前にありません"});
    Ground ground;
    auto* l = new QVBoxLayout(&ground);
    l->setContentsMargins(16, 10, 16, 16);
    auto* list = new StepListView(std::move(c), StepSlot{}, &ground);
    l->addWidget(list);
    list->refresh();
    // 32 is the left and right margin of 16 each, which leaves the cards exactly the measured
    // column.
    ground.setFixedWidth(column + 32);
    ground.show();
    // A nested card that changes its size can post a new layout request to the card around it, so
    // one round may not reach the outermost list.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    // Cards nested deeper than the column holds scroll sideways in the editor: drawn whole here.
    if (ground.minimumSizeHint().width() > ground.width()) ground.setFixedWidth(ground.minimumSizeHint().width());
    // The height the window's column gives these cards at this width, not the one of their hints.
    if (ground.hasHeightForWidth()) ground.setFixedHeight(ground.heightForWidth(ground.width()));
    finish(drawn(core, ground));
}

} // namespace

FeatureMaker feature() {
    // The mode names listed here are what draw receives; a further name would fall through to the
    // step list unless draw tells it apart.
    return snapshotFeature("step snapshots",
                           {"macrosteps", "stepshelf", "stepshelf:off"}, draw);
}

} // namespace varnok::StepSnapshots
