/*
 * Offers the kinds of step as tiles in titled groups, beside the macro being edited. A tile sorts
 * the mouse's events into a click, which has the shelf append a new step to the shown macro
 * through the model, or a drag, which carries the kind as text for a step list to take. Both
 * depend on the shelf's enabled flag: a tile asks it at the press, and the shelf asks it again
 * when the click arrives.
 */
#include "macro/views/StepShelf.h"

#include "base/L10n.h"
#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "macro/MacroModel.h"
#include "macro/StepChoices.h"
#include "macro/StepDrop.h"
#include "macro/views/StepLook.h"

#include <utility>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace varnok {

// One kind on the shelf: a click appends it, a drag carries "new:" and its case name.
class StepTile : public QWidget {
public:
    StepTile(StepShelf& shelf, MacroStep::Kind kind, QWidget* parent) : QWidget(parent), shelf_(shelf), kind_(kind) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 8, 10, 8);
        row->setSpacing(8);
        row->addWidget(new ThemedIcon(std::string(icon(kind)), 18, false, Theme::accent, this));
        auto* name = new ThemeLabel(label(kind), UIType::body(), Theme::ink, this);
        // The narrow shelf wraps a long label rather than cut it.
        name->setWordWrap(true);
        row->addWidget(name, 1);
        setToolTip(QString::fromStdString(L("「%@」をドラッグして入れる（クリックで最後に足す）", label(kind))));
        setAccessibleName(QString::fromStdString(label(kind)));
        setCursor(Qt::PointingHandCursor);
        themed_ = Theme::onChange([this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), Theme::radius, Theme::radius);
        p.fillPath(path, Theme::surface.now());
    }
    void mousePressEvent(QMouseEvent* e) override {
        // Only a left press on an enabled shelf is remembered. Without it, the move and release
        // handlers do nothing.
        if (e->button() == Qt::LeftButton && shelf_.shelfEnabled()) pressAt_ = e->pos();
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!pressAt_ || !(e->buttons() & Qt::LeftButton)) return;
        // Short of the start distance the press can still become a click. With a distance of 10, a
        // move by 4 and 5 adds up to 9 and waits, while 6 and 5 make 11 and start the drag.
        if ((e->pos() - *pressAt_).manhattanLength() < QApplication::startDragDistance()) return;
        // Forgotten before the drag starts, so that a release arriving afterwards does not also
        // append the step.
        pressAt_.reset();
        startStepDrag(this, StepDrop::newPayload(kind_), std::string(icon(kind_)), label(kind_));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Letting go outside the tile cancels the click.
        const bool click = pressAt_ && rect().contains(e->pos());
        pressAt_.reset();
        if (click) shelf_.click(kind_);
    }

private:
    StepShelf& shelf_;
    MacroStep::Kind kind_;
    std::optional<QPoint> pressAt_;
    Subscription themed_;
};

namespace {
// The shelf's own background, following the look.
class ShelfGround : public QWidget {
public:
    explicit ShelfGround(QWidget* parent) : QWidget(parent) { themed_ = Theme::onChange([this] { update(); }); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Theme::ground.now());
    }

private:
    Subscription themed_;
};
} // namespace

// The flag starts as true to match the look of freshly made tiles, whatever was asked for; the
// call at the end then has work to do only when the shelf is to be disabled.
StepShelf::StepShelf(MacroModel& model, bool enabled, QWidget* parent) : QScrollArea(parent), model_(model), enabled_(true) {
    setFixedWidth(shelfWidth);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    auto* inside = new ShelfGround(this);
    auto* column = new QVBoxLayout(inside);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(14);
    auto* head = new QVBoxLayout;
    head->setSpacing(4);
    head->addWidget(new ThemeLabel(L("手順の部品"), UIType::bodyBold(), Theme::ink, inside));
    head->addWidget(stepNote(L("左の並びへドラッグして入れます。クリックすると最後に足します。"), inside));
    column->addLayout(head);
    for (const StepShelfGroup& group : stepShelf()) {
        auto* section = new QVBoxLayout;
        section->setSpacing(4);
        section->addWidget(new ThemeLabel(group.title, UIType::note(), Theme::sub, inside));
        for (MacroStep::Kind kind : group.kinds) {
            auto* t = new StepTile(*this, kind, inside);
            tiles_[kind] = t;
            section->addWidget(t);
        }
        column->addLayout(section);
    }
    // Takes the spare height, so the groups stay together at the top.
    column->addStretch(1);
    setWidget(inside);
    inside->setMaximumWidth(shelfWidth);
    // Comes last because it works on the scroll area's widget and on the tiles, which must exist
    // by then.
    setShelfEnabled(enabled);
}

// Changes the look and the flag but does not disable the Qt widgets: the tiles still receive mouse
// events and check the flag themselves.
void StepShelf::setShelfEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (enabled) {
        // Qt deletes the installed effect when another or null is set, so each disabling makes a
        // new one.
        widget()->setGraphicsEffect(nullptr);
    } else {
        auto* faint = new QGraphicsOpacityEffect(widget());
        faint->setOpacity(0.4);
        widget()->setGraphicsEffect(faint);
    }
    for (auto& [kind, t] : tiles_) t->setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Null for a kind that no group of the shelf lists.
QWidget* StepShelf::tile(MacroStep::Kind kind) const {
    const auto it = tiles_.find(kind);
    return it == tiles_.end() ? nullptr : it->second;
}

// Appends to the top-level steps of the macro shown. It works on a copy of the series and sets it
// back in one write, so observers do not see a state in between. With no macro shown, nothing is
// written.
void StepShelf::click(MacroStep::Kind kind) {
    if (!enabled_) return;
    MacroSeries macros = model_.macros.get();
    const auto shown = StepChoices::shownMacro(macros, model_.macroSelection.get());
    if (!shown) return;
    for (std::size_t i = 0; i < macros.size(); ++i)
        if (std::as_const(macros)[i].id == *shown) {
            macros.edit(i).steps.push_back(MacroStep::make(kind));
            break;
        }
    model_.macros.set(std::move(macros));
}

// The same text that a tile's drag carries, without starting one. The data has no parent, so the
// caller has to take ownership.
QMimeData* StepShelf::payload(MacroStep::Kind kind) {
    auto* data = new QMimeData;
    data->setText(QString::fromStdString(StepDrop::newPayload(kind)));
    return data;
}

} // namespace varnok
