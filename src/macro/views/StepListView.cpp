/*
 * Keeps a column of cards matched to one list of macro steps. On a refresh the root list is read,
 * cards are paired with steps by id, and the same root goes on to the cards so that one read
 * serves the whole tree. The cards' fields are built separately, and only once a card is in view:
 * adding cards, scrolling, resizing or moving queues a reveal on the outermost list, which walks
 * down through the nested ones. A drop edits a copy of the root list and writes it back through
 * the binding.
 */
#include "macro/views/StepListView.h"

#include "base/L10n.h"
#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "macro/MacroModel.h"
#include "macro/StepDrop.h"
#include "macro/views/StepDropWidget.h"
#include "macro/views/StepCard.h"
#include "macro/views/StepFields.h"

#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>

#include <map>
#include <set>

namespace varnok {

// The dashed zone after the last card: a drop there appends to the list.
class StepEndZone : public StepDropWidget {
public:
    explicit StepEndZone(StepListView& list) : StepDropWidget(&list), list_(list) {
        setAcceptDrops(!list.context().readOnly);
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(8, 4, 8, 4);
        label_ = new ThemeLabel("", UIType::note(), Theme::sub, this);
        label_->setAlignment(Qt::AlignCenter);
        label_->setWordWrap(true);
        l->addWidget(label_);
        setEmpty(true);
        themed_ = Theme::onChange([this] { update(); });
    }
    void setEmpty(bool empty) {
        // The label starts without text, so the constructor's call gets past this test although
        // empty_ is already true.
        if (empty == empty_ && !label_->text().empty()) return;
        empty_ = empty;
        label_->setText(empty ? L("右の部品をここへドラッグしてください") : L("ここにドロップすると最後に入ります"));
        setMinimumHeight(empty ? 56 : 28);
        showState();
    }
    bool targeted() const { return targeted_; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!empty_ && !targeted_) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(targeted_ ? Theme::accent.now() : Theme::line.now(), 1.5);
        // Dash lengths count in pen widths, so dividing by 1.5 gives 5 pixels drawn and 4 left
        // open.
        pen.setDashPattern({5 / 1.5, 4 / 1.5});
        p.setPen(pen);
        // The inset is half the pen's width, which keeps the whole stroke inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), Theme::radius, Theme::radius);
    }
    bool takesDrops() const override;
    bool dropped(const QMimeData& data) override { return list_.drop(data, std::nullopt); }

private:
    void setTargeted(bool on) override {
        targeted_ = on;
        showState();
    }
    void showState() {
        // In a list with cards the zone keeps its place but shows only while a drag is over it.
        static constexpr ColorPair unseen = pair({0, 0}, {0, 0});
        label_->setColor(targeted_ ? Theme::accent : empty_ ? Theme::sub : unseen);
        update();
    }
    StepListView& list_;
    ThemeLabel* label_;
    bool empty_ = true;
    bool targeted_ = false;
    Subscription themed_;
};

bool StepEndZone::takesDrops() const { return !list_.context().readOnly; }

// The callbacks of these subscriptions capture the list, so they are held by it and destroyed with
// it. The scroll areas belong to others; a QPointer turns null when its area is destroyed.
struct StepListView::Watches {
    std::vector<Subscription> subs;
    std::vector<QPointer<QAbstractScrollArea>> scrolls;
};

namespace {

// Whether any of the widget lies inside every one of its ancestors up to its window.
bool inView(const QWidget* w) {
    if (!w->isVisible()) return false;
    QRect r = w->rect();
    for (const QWidget* c = w; !c->isWindow() && c->parentWidget(); c = c->parentWidget()) {
        // Moves the rectangle into the parent's coordinates, then cuts it to the parent. A card 40
        // high at y 500 in a parent 300 high leaves nothing, so it is out of view.
        r.translate(c->pos());
        r &= c->parentWidget()->rect();
        if (r.isEmpty()) return false;
    }
    return !r.isEmpty();
}

// Collects cards in view that have no fields yet. A card with fields is not due itself, but its
// branches are searched, so nested cards are found only after their container has been built.
void cardsComingIntoView(const StepListView& list, std::vector<StepCard*>& due) {
    for (StepCard* c : list.cards()) {
        if (!c->fields()) {
            if (inView(c)) due.push_back(c);
        } else {
            for (StepListView* b : c->fields()->branches()) cardsComingIntoView(*b, due);
        }
    }
}

} // namespace

StepListView::StepListView(StepListContext context, StepSlot slot, QWidget* parent)
    : QWidget(parent), context_(std::move(context)), slot_(std::move(slot)), watches_(std::make_unique<Watches>()) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    // The gap and the end zone go in first; refresh inserts cards from index 0, which keeps these
    // two last.
    column_->addSpacing(6);
    end_ = new StepEndZone(*this);
    column_->addWidget(end_);
    // A nested list is set by its container's card, with the root list it has read already.
    if (!slot_.parent) {
        observeModel();
        refresh();
    }
}

StepListView::~StepListView() = default;

void StepListView::observeModel() {
    MacroModel* macros = context_.model();
    // Without the page's services there is nothing to observe, and the list changes only when
    // refresh is called.
    if (!macros) return;
    MacroModel& m = *macros;
    watches_->subs.push_back(m.macros.observe([this] { refresh(); }));
    watches_->subs.push_back(m.runningStep.observe([this] { refresh(); }));
    // A trial's outcome shows on its card as soon as the model has it.
    watches_->subs.push_back(m.stepResult.observe([this] { refresh(); }));
}

void StepListView::refresh() {
    if (!context_.root.get) return;
    refresh(context_.root.get());
}

void StepListView::refresh(const std::vector<MacroStep>& root) {
    static const std::vector<MacroStep> none;
    // Null when the slot leads to no list in this root; that counts as an empty list, so the cards
    // go.
    const std::vector<MacroStep>* shown = StepTree::list(root, slot_);
    const std::vector<MacroStep>& steps = shown ? *shown : none;

    // A multimap, because two steps may carry the same id: each match is erased once used, so the
    // second step gets a card of its own. What remains after the loop has no step any more.
    std::multimap<Uuid, StepCard*> byId;
    for (StepCard* c : cards_) byId.emplace(c->id(), c);
    std::vector<StepCard*> next;
    next.reserve(steps.size());
    bool added = false;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const MacroStep& s = steps[i];
        StepCard* card = nullptr;
        if (auto it = byId.find(s.id); it != byId.end()) {
            card = it->second;
            byId.erase(it);
            card->refresh(s, int(i) + 1, root);
        } else {
            card = new StepCard(*this, s, int(i) + 1, this);
            card->refresh(s, int(i) + 1, root);
            added = true;
        }
        next.push_back(card);
    }
    for (auto& [id, gone] : byId) {
        // It may be the card whose button removed it: it goes once its event is over.
        gone->hide();
        column_->removeWidget(gone);
        gone->deleteLater();
    }
    if (next != cards_) {
        for (std::size_t i = 0; i < next.size(); ++i) {
            // Cards already in place are left alone. Going from A B C to C A B, C is taken from
            // index 2 and inserted at 0, after which A and B already sit at 1 and 2.
            if (column_->indexOf(next[i]) != int(i)) {
                column_->removeWidget(next[i]);
                column_->insertWidget(int(i), next[i]);
            }
            next[i]->show();
        }
        cards_ = std::move(next);
    }
    end_->setEmpty(steps.empty());
    // Queued rather than done here, since a new card has no settled position until the layout has
    // run.
    if (added) revealSoon();
}

// Climbs to the outermost list and queues at most one reveal there, however many nested lists ask
// in the meantime. The flag is cleared before the reveal runs, so a request made during it queues
// another. With top as the context object, the call is dropped if that list is destroyed first.
void StepListView::revealSoon() {
    StepListView* top = this;
    for (QWidget* p = parentWidget(); p; p = p->parentWidget())
        if (auto* l = dynamic_cast<StepListView*>(p)) top = l;
    if (top->revealPending_) return;
    top->revealPending_ = true;
    QMetaObject::invokeMethod(top, [top] {
        top->revealPending_ = false;
        top->reveal();
    }, Qt::QueuedConnection);
}

void StepListView::reveal() {
    // Building fields and delivering events can lead back here; the inner call leaves the work to
    // the loop already running.
    if (revealing_) return;
    revealing_ = true;
    // Each round's fields may bring nested cards into view once the layouts have settled.
    for (int round = 0; round < 16; ++round) {
        std::vector<StepCard*> due;
        cardsComingIntoView(*this, due);
        if (due.empty()) break;
        for (StepCard* c : due) c->buildFields();
        // Brings the geometry up to date for the next round's view test. Only layout requests are
        // delivered, so deferred deletions and other posted events wait.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    revealing_ = false;
}

// Runs at each show, when the list has its place among its ancestors. Areas already recorded are
// skipped, or their scroll bars would be connected again each time.
void StepListView::followScrolling() {
    for (QWidget* p = parentWidget(); p; p = p->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(p);
        if (!area) continue;
        bool known = false;
        for (const auto& s : watches_->scrolls) known = known || s == area;
        if (known) continue;
        watches_->scrolls.emplace_back(area);
        for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()})
            QObject::connect(bar, &QScrollBar::valueChanged, this, [this] { revealSoon(); });
    }
}

void StepListView::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // A nested list leaves this to the outermost one, whose reveal reaches it through the cards.
    if (slot_.parent) return;
    followScrolling();
    reveal();
}

void StepListView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (!slot_.parent) revealSoon();
}

void StepListView::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    if (!slot_.parent) revealSoon();
}

// Looks through this list's own cards before going into nested ones, so a match at this level
// wins.
StepCard* StepListView::card(const Uuid& id) const {
    for (StepCard* c : cards_)
        if (c->id() == id) return c;
    for (StepCard* c : cards_)
        if (StepCard* inner = c->findCard(id)) return inner;
    return nullptr;
}

QWidget* StepListView::endZone() const { return end_; }

bool StepListView::endTargeted() const { return end_->targeted(); }

bool StepListView::acceptsText(const QMimeData& data) { return StepDropWidget::acceptsText(data); }

bool StepListView::drop(const QMimeData& data, const std::optional<Uuid>& before) {
    if (context_.readOnly || !data.hasText() || !context_.root.get) return false;
    std::vector<std::string> items;
    // Several items arrive as lines of the text: only the first counts.
    const QString text = data.text();
    items.push_back(text.section(QLatin1Char('\n'), 0, 0).toStdString());
    // The list as it is at the moment of the drop, not when the drag began. It is a copy: if
    // StepDrop declines, nothing has been written.
    std::vector<MacroStep> root = context_.root.get();
    if (!StepDrop::apply(items, root, slot_, before)) return false;
    context_.root.set(root);
    return true;
}

} // namespace varnok
