/*
 * Shows one macro step as a card and writes the user's changes back to the step tree. The
 * constructor makes the header and a placeholder; buildFields() later swaps in the real fields,
 * whose branches can hold nested lists of further cards. Data comes in through refresh(), which
 * stores the step in shown_ and passes the tree on to nested lists. Changes go out the other way:
 * each one takes a copy of the tree from context().root, alters it and sets it back whole.
 * Read-only contexts stop those writes.
 */
#include "macro/views/StepCard.h"

#include "base/L10n.h"
#include "look/ActionButton.h"
#include "look/GrowingText.h"
#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "macro/MacroModel.h"
#include "macro/StepChoices.h"
#include "macro/StepDrop.h"
#include "macro/views/StepEditorServices.h"
#include "macro/views/StepDropWidget.h"
#include "macro/views/StepFields.h"
#include "macro/views/StepListView.h"
#include "macro/views/StepLook.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <map>

namespace varnok {

namespace {

// Counts cards constructed in the whole process, nested ones included. It never goes down when
// cards are deleted.
int& buildCount() {
    static int n = 0;
    return n;
}

// The height of the fields last made for each kind without nested lists.
std::map<MacroStep::Kind, int>& measuredHeight() {
    // Shared by the cards of every list, so one measured card improves the placeholders of later
    // cards of its kind. A newer measurement replaces the older one.
    static std::map<MacroStep::Kind, int> h;
    return h;
}

// A guess at a card's fields before they are made: the last measured for the kind, or for a
// container its nested cards' guesses in their frames.
int estimatedFieldsHeight(const MacroStep& step) {
    if (step.kind == MacroStep::Kind::ifThen || step.kind == MacroStep::Kind::ifMac ||
        step.kind == MacroStep::Kind::repeatSteps || !step.then.empty() || !step.otherwise.empty()) {
        int h = 80;
        // Each nested card adds its insertion strip (5 + 3 + 5 = 13), its header (26 for the
        // button plus margins of 8 + 8 = 42), its body margins (12 + 12 = 24) and its own guess.
        // Two nested steps of unmeasured kinds give 80 + 2 × (79 + 40) = 318. Keep these numbers
        // in step with the layouts below.
        for (const auto* branch : {&step.then, &step.otherwise})
            for (const MacroStep& s : *branch) h += 13 + 42 + 24 + estimatedFieldsHeight(s);
        return h;
    }
    auto it = measuredHeight().find(step.kind);
    return it != measuredHeight().end() ? it->second : 40;
}

// A small rounded badge on the ground colour.
class StepBadge : public ThemeLabel {
public:
    explicit StepBadge(QWidget* parent) : ThemeLabel("", UIType::note(), Theme::sub, parent) {
        setContentsMargins(6, 1, 6, 1);
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        {
            // The inner block ends this painter before the base class paints, since two painters
            // must not be active on one widget at once.
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), Theme::radius, Theme::radius);
            p.fillPath(path, Theme::ground.now());
        }
        ThemeLabel::paintEvent(e);
    }
};

// The strip in front of a card that lights while a drop would land there.
class InsertionBar : public QWidget {
public:
    explicit InsertionBar(QWidget* parent) : QWidget(parent) { setFixedHeight(3); }
    void setLit(bool on) {
        if (on == lit_) return;
        lit_ = on;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // The unlit bar draws nothing but keeps its 3 px, so lighting it never shifts the cards.
        if (!lit_) return;
        QPainter p(this);
        p.fillRect(rect(), Theme::accent.now());
    }

private:
    bool lit_ = false;
};

// The widgets under root that Tab stops at, in the window's focus chain order.
std::vector<QWidget*> tabStopsIn(QWidget* root) {
    std::vector<QWidget*> stops;
    // The focus chain is a ring, so the walk ends when it comes back to root. Widgets with a focus
    // proxy are left out because their focus belongs to another widget. Visibility is not checked,
    // so hidden stops are listed too.
    for (QWidget* w = root->nextInFocusChain(); w && w != root; w = w->nextInFocusChain())
        if (root->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()) stops.push_back(w);
    return stops;
}

// Fields made after the cards below them would come last on Tab: they go back behind their header.
void followHeaderInTabOrder(QWidget* header, QWidget* fields) {
    const std::vector<QWidget*> before = tabStopsIn(header);
    // Without a stop in the header there is nothing to hang the fields on, and the order stays as
    // it is.
    if (before.empty()) return;
    QWidget* after = before.back();
    // The stops are collected before the first relink, so changing the chain does not disturb the
    // walk. With header stops A, B and field stops X, Y the calls are B→X and X→Y, which gives A,
    // B, X, Y.
    for (QWidget* w : tabStopsIn(fields)) {
        QWidget::setTabOrder(after, w);
        after = w;
    }
}

} // namespace

class StepResultIcon : public ThemedIcon {
public:
    explicit StepResultIcon(QWidget* parent) : ThemedIcon("check_circle", 16, true, Theme::good, parent) {}
};

// The memo: a borderless field of up to four lines.
class StepMemo : public QWidget {
public:
    StepMemo(StepCard& card, QWidget* parent) : QWidget(parent), card_(card) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(new ThemedIcon("edit_note", 16, false, Theme::sub, this), 0, Qt::AlignTop);
        field_ = new GrowingText(1, 4, this);
        field_->setFrameShape(QFrame::NoFrame);
        field_->setFont(UIType::note());
        field_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        field_->setPlaceholderText(QString::fromStdString(L("メモ（何のための手順か）")));
        field_->setAccessibleName(QString::fromStdString(L("この手順のメモ")));
        field_->viewport()->setAutoFillBackground(false);
        field_->setStyleSheet(QStringLiteral("background: transparent;"));
        faintPlaceholder(field_);
        row->addWidget(field_, 1);
        // Text put in by set() can fire this as well. edit() compares the result with the tree and
        // writes nothing when the memo is already the same, so a refresh does not turn into
        // another write.
        QObject::connect(field_, &QPlainTextEdit::textChanged, this, [this] {
            const std::string text = field_->toPlainText().toStdString();
            card_.edit([&](MacroStep& s) { s.memo = text; });
        });
    }
    void set(const std::string& memo) { setText(field_, memo); }
    GrowingText* field() const { return field_; }

private:
    StepCard& card_;
    GrowingText* field_;
};

// The header row: the drag source of "move:" and the drop target in front of the card.
class StepCardHeader : public StepDropWidget {
public:
    StepCardHeader(StepCard& card, const MacroStep& step) : StepDropWidget(&card), card_(card) {
        const bool editable = !card.context().readOnly;
        setAcceptDrops(editable);
        setToolTip(QString::fromStdString(L("ドラッグで並べ替えられます")));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(8);
        row->addWidget(new ThemedIcon("drag_indicator", 18, false, Theme::sub, this));
        number_ = new ThemeLabel("", UIType::monoDigits(UIType::bodyBold()), Theme::sub, this);
        number_->setMinimumWidth(18);
        number_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(number_);
        kindIcon_ = new ThemedIcon(std::string(icon(step.kind)), 18, false, Theme::accent, this);
        row->addWidget(kindIcon_);
        kindLabel_ = new ThemeLabel(label(step.kind), UIType::bodyBold(), Theme::ink, this);
        // One line where there is room; in the narrowest editor a long kind breaks between phrases
        // so that the menu and delete buttons stay in the card.
        kindLabel_->setWordWrap(true);
        row->addWidget(kindLabel_);
        badge_ = new StepBadge(this);
        row->addWidget(badge_);
        running_ = new ThemeLabel(L("動いています"), UIType::note(), Theme::accent, this);
        row->addWidget(running_);
        row->addStretch(1);
        row->addSpacing(8);
        warning_ = new ThemedIcon("warning", 16, true, Theme::warn, this);
        warning_->setToolTip(QString::fromStdString(L("中身が足りません")));
        warning_->setAccessibleName(QString::fromStdString(L("中身が足りません")));
        row->addWidget(warning_);
        more_ = new QToolButton(this);
        more_->setAutoRaise(true);
        more_->setToolButtonStyle(Qt::ToolButtonIconOnly);
        more_->setToolTip(QString::fromStdString(L("試す・複製・無効にする・メモ")));
        more_->setAccessibleName(QString::fromStdString(L("この手順のその他の操作")));
        auto* moreIcon = new ThemedIcon("more_horiz", 18, false, Theme::ink, more_);
        // The icon lies on top of the button, so it has to let the mouse through for the button to
        // get the click. An 18 px icon in a 26 px button leaves the margin of 4 used below.
        moreIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
        more_->setFixedSize(26, 26);
        moreIcon->setGeometry(4, 4, 18, 18);
        QObject::connect(more_, &QToolButton::clicked, this, [this] {
            // Built anew for each press, so the labels and enabled items match the step as it is
            // then. exec() returns once the menu closes, and the pointer frees it.
            auto menu = card_.moreItems();
            menu->exec(more_->mapToGlobal(QPoint(0, more_->height())));
        });
        row->addWidget(more_);
        delete_ = new ActionButton("delete", "", ActionKind::ghost, [this] { card_.remove(); }, this);
        delete_->setToolTip(QString::fromStdString(L("この手順を削除")));
        delete_->setAccessibleName(QString::fromStdString(L("この手順を削除")));
        row->addWidget(delete_);
        more_->setVisible(editable);
        delete_->setVisible(editable);
        themed_ = Theme::onChange([this] { update(); });
    }

    // Brings the header in line with the step. A number below 1 means the card has none: the text
    // is emptied and the label hidden.
    void setStep(const MacroStep& step, int number, bool runningNow) {
        const std::string n = number >= 1 ? std::to_string(number) : std::string();
        if (number_->text() != n) {
            number_->setText(n);
            number_->setAccessibleName(QString::fromStdString(L("手順 %@", n)));
        }
        number_->setVisible(number >= 1);
        // There is one badge, and off wins: a step that is both off and set to keep going shows
        // only that it is off.
        const std::string badge = step.off ? L("無効") : step.keepGoing ? L("止まらずに次へ") : std::string();
        if (badge_->text() != badge) badge_->setText(badge);
        badge_->setVisible(!badge.empty());
        running_->setVisible(runningNow);
        warning_->setVisible(!step.isValid());
        // The background depends on these two flags alone, so it is repainted only when one of
        // them changes.
        if (off_ != step.off || running != runningNow) {
            off_ = step.off;
            running = runningNow;
            update();
        }
    }
    void setKind(MacroStep::Kind kind) {
        kindIcon_->setName(std::string(icon(kind)));
        kindLabel_->setText(label(kind));
    }
    bool targeted() const { return targeted_; }
    std::function<void(bool)> onTargeted;
    bool running = false;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Running wins over off, as it does in CardFace.
        p.fillRect(rect(), (running ? Theme::accentSoft : off_ ? Theme::surface : Theme::hover).now());
    }
    void mousePressEvent(QMouseEvent* e) override {
        // Remembers where a possible drag began. A release clears it, and so does the start of a
        // drag.
        if (e->button() == Qt::LeftButton) pressAt_ = e->pos();
        QWidget::mousePressEvent(e);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!(e->buttons() & Qt::LeftButton) || !pressAt_ || card_.context().readOnly) return;
        // Small movements stay a click. With a drag distance of 10, a move by (6, 3) adds up to 9
        // and is ignored, while (7, 3) makes 10 and starts the drag.
        if ((e->pos() - *pressAt_).manhattanLength() < QApplication::startDragDistance()) return;
        // Cleared before the drag starts, so further moves of the same press cannot start a second
        // one.
        pressAt_.reset();
        const MacroStep s = card_.shown();
        startStepDrag(this, StepDrop::movePayload(card_.id()), std::string(icon(s.kind)), label(s.kind));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        pressAt_.reset();
        QWidget::mouseReleaseEvent(e);
    }
    bool takesDrops() const override;
    bool dropped(const QMimeData& data) override { return card_.list().drop(data, card_.id()); }

private:
    void setTargeted(bool on) override {
        targeted_ = on;
        // The constructor of StepCard connects this to the insertion bar, which sits outside the
        // header.
        if (onTargeted) onTargeted(on);
    }
    StepCard& card_;
    ThemeLabel* number_;
    ThemedIcon* kindIcon_;
    ThemeLabel* kindLabel_;
    StepBadge* badge_;
    ThemeLabel* running_;
    ThemedIcon* warning_;
    QToolButton* more_;
    ActionButton* delete_;
    std::optional<QPoint> pressAt_;
    bool targeted_ = false;
    bool off_ = false;
    Subscription themed_;
};

// Asks the context each time, so it does not depend on what setAcceptDrops() was given at
// construction.
bool StepCardHeader::takesDrops() const { return !card_.context().readOnly; }

namespace {

// The card proper: clipped to a rounded rectangle on its state's colour.
class CardFace : public QWidget {
public:
    explicit CardFace(QWidget* parent) : QWidget(parent) { themed_ = Theme::onChange([this] { update(); }); }
    // Called on every refresh; an unchanged state costs no repaint.
    void setState(bool off, bool running) {
        if (off == off_ && running == running_) return;
        off_ = off;
        running_ = running;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), Theme::radius, Theme::radius);
        p.fillPath(path, (running_ ? Theme::accentSoft : off_ ? Theme::ground : Theme::surface).now());
        QPen pen(Theme::line.now(), 1);
        p.setPen(pen);
        p.drawPath(path);
    }

private:
    bool off_ = false;
    bool running_ = false;
    Subscription themed_;
};

} // namespace

// Sets up the parts that exist from the start. No state is applied here beyond the step's kind:
// number, badge, warning and colours come with the first refresh().
StepCard::StepCard(StepListView& list, const MacroStep& step, int number, QWidget* parent)
    : QWidget(parent), list_(list), id_(step.id), number_(number), shown_(step) {
    ++buildCount();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addSpacing(5);
    auto* bar = new InsertionBar(this);
    outer->addWidget(bar);
    outer->addSpacing(5);
    auto* face = new CardFace(this);
    outer->addWidget(face);
    auto* faceColumn = new QVBoxLayout(face);
    faceColumn->setContentsMargins(0, 0, 0, 0);
    faceColumn->setSpacing(0);
    header_ = new StepCardHeader(*this, step);
    // The bar and the header are both descendants of this card, so the captured pointer is good
    // for as long as the card lives.
    header_->onTargeted = [bar](bool on) { bar->setLit(on); };
    faceColumn->addWidget(header_);
    auto* bodyHost = new QWidget(face);
    body_ = new QVBoxLayout(bodyHost);
    body_->setContentsMargins(12, 12, 12, 12);
    body_->setSpacing(10);
    faceColumn->addWidget(bodyHost);

    // The result and memo rows are made when first needed: most cards never show them.

    offNote_ = new ThemeLabel(L("無効にしています。動かすときは飛ばします。"), UIType::note(), Theme::sub, bodyHost);
    offNote_->hide();
    body_->addWidget(offNote_);

    face_ = face;
    // The fields are made when the card first comes into view; until then a blank of about their
    // height keeps the list's length and the scroll bar near right.
    placeholder_ = new QWidget(bodyHost);
    placeholder_->setFixedHeight(estimatedFieldsHeight(step));
    body_->addWidget(placeholder_);
}

StepCard::~StepCard() = default;

const StepSlot& StepCard::slot() const { return list_.slot(); }

const StepListContext& StepCard::context() const { return list_.context(); }

int StepCard::builds() { return buildCount(); }

// Replaces the placeholder with the real fields; later calls return at once. It works from shown_,
// the step of the last refresh.
void StepCard::buildFields() {
    if (fields_) return;
    buildBody(shown_);
    if (context().readOnly) fields_->setEnabled(false);
    delete placeholder_;
    placeholder_ = nullptr;
    fields_->setVisible(!shown_.off);
    // The fields of a step that is off are hidden and left unrefreshed. showState() refreshes them
    // when the step is on again.
    if (!shown_.off && context().root.get) refreshFields(shown_, context().root.get());
    followHeaderInTabOrder(header_, fields_);
    // Only fields without nested lists are recorded: a container's height depends on what it
    // holds, so it would mislead the guess for the next one.
    if (fields_->branches().empty()) measuredHeight()[shown_.kind] = fields_->sizeHint().height();
}

void StepCard::buildBody(const MacroStep& step) {
    if (fields_) {
        body_->removeWidget(fields_);
        fields_->hide();
        // Deferred, because the change of kind may have started in one of these very fields.
        // Deleting them at once would destroy a widget that is still handling its event.
        fields_->deleteLater();
    }
    fields_ = new StepFields(*this, step, body_->parentWidget());
    body_->addWidget(fields_);
}

StepListView* StepCard::makeBranch(int branch, QWidget* parent) {
    // The nested list gets this card's context and is addressed by this step's id plus the branch,
    // so its cards work on the same root tree.
    return new StepListView(context(), StepSlot{id_, branch}, parent);
}

void StepCard::refreshFields(const MacroStep& step, const std::vector<MacroStep>& root) {
    fields_->refresh(step, root);
    // Nested lists get the whole root, not just their branch, and find their steps through their
    // slot. This is how a refresh travels down the tree.
    for (StepListView* b : fields_->branches()) b->refresh(root);
}

void StepCard::refresh(const MacroStep& step, int number, const std::vector<MacroStep>& root) {
    number_ = number;
    // Compared before shown_ is overwritten; afterwards the old kind is gone.
    const bool kindChanged = step.kind != shown_.kind;
    shown_ = step;
    if (kindChanged) {
        header_->setKind(step.kind);
        // Fields that were never built need no rebuild: buildFields() will make them from the new
        // shown_.
        if (fields_) {
            buildBody(step);
            if (context().readOnly) fields_->setEnabled(false);
        }
    }
    // The guess may have changed, through nested steps added or removed or a first measurement for
    // the kind.
    if (placeholder_) placeholder_->setFixedHeight(estimatedFieldsHeight(step));
    showState(step, root);
}

// Applies everything that can change without a rebuild: running mark, fading, result, memo and
// visibility. It is safe to repeat, as each part is created or switched only when needed.
void StepCard::showState(const MacroStep& step, const std::vector<MacroStep>& root) {
    const MacroModel* m = context().model();
    const bool runningNow = m && m->runningStep.get() == id_;
    header_->setStep(step, number_, runningNow);
    static_cast<CardFace*>(face_)->setState(step.off, runningNow);
    // The effect is touched only when off changes. The widget owns it, and setting null deletes
    // it, so a step that stays off keeps the one it has.
    if (step.off != faded_) {
        faded_ = step.off;
        if (step.off) {
            auto* effect = new QGraphicsOpacityEffect(face_);
            effect->setOpacity(0.75);
            face_->setGraphicsEffect(effect);
        } else {
            face_->setGraphicsEffect(nullptr);
        }
    }
    // Without a model the result is empty. The reference binds to a temporary, which lives until
    // the end of this function.
    const auto& result = m ? m->stepResult.get() : std::optional<MacroModel::StepResult>();
    const bool showResult = result && result->step == id_;
    if (showResult) {
        makeResultRow();
        if (resultText_->text() != result->text) resultText_->setText(result->text);
        resultIcon_->setName(result->ok ? "check_circle" : "error");
        resultIcon_->setTint(result->ok ? Theme::good : Theme::stop);
    }
    // Switches only on a difference: hidden while it should show, or the reverse. isHidden() is
    // the widget's own flag; isVisible() would also be false whenever a parent is hidden, and
    // would give the wrong answer in a list not yet on screen.
    if (result_ && result_->isHidden() == showResult) result_->setVisible(showResult);
    // The row appears for a step that has a memo, or when the user asked for one and has not typed
    // yet.
    const bool memoShown = showMemo_ || !step.memo.empty();
    if (memoShown) {
        makeMemoRow();
        memo_->set(step.memo);
    }
    if (memo_ && memo_->isHidden() == memoShown) memo_->setVisible(memoShown);
    if (offNote_->isHidden() == step.off) offNote_->setVisible(step.off);
    if (placeholder_ && placeholder_->isHidden() != step.off) placeholder_->setVisible(!step.off);
    if (!fields_) return;
    if (fields_->isHidden() != step.off) fields_->setVisible(!step.off);
    if (!step.off) refreshFields(step, root);
}

// Returns a copy of the step as the tree holds it now, not the shown_ of the last refresh. If the
// step is gone, or there is no tree, callers get a plain wait step instead of having to handle
// null.
MacroStep StepCard::step() const {
    if (!context().root.get) return MacroStep::make(MacroStep::Kind::wait);
    const std::vector<MacroStep> root = context().root.get();
    if (const MacroStep* s = StepTree::find(root, id_)) return *s;
    return MacroStep::make(MacroStep::Kind::wait);
}

void StepCard::write(const MacroStep& step) {
    if (context().readOnly || !context().root.get) return;
    std::vector<MacroStep> root = context().root.get();
    const MacroStep* now = StepTree::find(root, step.id);
    // A step that has left the tree is not put back, and an equal one causes no set().
    if (!now || *now == step) return;
    StepTree::update(root, step);
    context().root.set(root);
}

// Runs the change on a copy of the step taken fresh from the tree, so a field that the change does
// not touch keeps its latest value. Nothing is set when the step is gone or the change made no
// difference.
void StepCard::edit(const std::function<void(MacroStep&)>& change) {
    if (context().readOnly || !context().root.get) return;
    std::vector<MacroStep> root = context().root.get();
    const MacroStep* now = StepTree::find(root, id_);
    if (!now) return;
    MacroStep changed = *now;
    change(changed);
    if (changed == *now) return;
    // From here on now may no longer point at a valid step, since it points into the root being
    // updated.
    StepTree::update(root, changed);
    context().root.set(root);
}

bool StepCard::trialsEnabled() const {
    // tryStep() dereferences both the macro and the model, so both must be there.
    return !context().readOnly && context().macro.has_value() && context().model();
}

std::unique_ptr<QMenu> StepCard::moreItems() {
    auto menu = std::make_unique<QMenu>();
    // This copy only decides labels and enabled states. The actions read the step again when they
    // are chosen.
    const MacroStep s = step();
    const bool trials = trialsEnabled();
    QAction* alone = menu->addAction(QString::fromStdString(L("この手順だけ試す")), [this] { tryStep(false); });
    alone->setEnabled(trials);
    QAction* rest = menu->addAction(QString::fromStdString(L("ここから最後まで試す")), [this] { tryStep(true); });
    rest->setEnabled(trials);
    menu->addSeparator();
    menu->addAction(QString::fromStdString(L("複製")), [this] { duplicate(); });
    menu->addAction(QString::fromStdString(L("コピー")), [this] {
        const MacroStep now = step();
        // The copy service is optional; without one the item does nothing.
        if (const auto& copy = context().editorServices().copySteps) copy({now});
    });
    menu->addAction(QString::fromStdString(s.off ? L("有効にする") : L("無効にする（動かすときに飛ばす）")),
                    [this] { edit([](MacroStep& st) { st.off = !st.off; }); });
    // Whether the memo was empty is fixed when the menu is built, so the action does what its
    // label says.
    menu->addAction(QString::fromStdString(s.memo.empty() ? L("メモを付ける") : L("メモを消す")), [this, empty = s.memo.empty()] {
        if (empty) {
            setShowMemo(true);
            return;
        }
        // The text goes first: setShowMemo(false) keeps the row visible as long as shown_ has a
        // memo.
        edit([](MacroStep& st) { st.memo.clear(); });
        setShowMemo(false);
    });
    QAction* keep = menu->addAction(QString::fromStdString(L("うまくいかなくても次へ進む")));
    keep->setCheckable(true);
    // Checked before the signal is connected, so that setting the initial state does not count as
    // an edit.
    keep->setChecked(s.keepGoing);
    QObject::connect(keep, &QAction::toggled, this, [this](bool on) { edit([on](MacroStep& st) { st.keepGoing = on; }); });
    menu->addSeparator();
    menu->addAction(QString::fromStdString(L("削除")), [this] { remove(); });
    return menu;
}

void StepCard::setShowMemo(bool on) {
    showMemo_ = on;
    const bool memoShown = showMemo_ || !shown_.memo.empty();
    if (memoShown) makeMemoRow();
    if (memo_) memo_->setVisible(memoShown);
    // With on set, memoShown is true and the row was made above, so memo_ is not null here.
    if (on) memo_->field()->setFocus();
}

void StepCard::duplicate() {
    if (context().readOnly || !context().root.get) return;
    std::vector<MacroStep> root = context().root.get();
    // duplicated() works on the local copy, which is set back only if it reports success.
    if (StepChoices::duplicated(root, slot(), id_)) context().root.set(root);
}

void StepCard::remove() {
    if (context().readOnly || !context().root.get) return;
    std::vector<MacroStep> root = context().root.get();
    // Returns false when the step is no longer in the tree, for example after a second press; the
    // tree is then left alone.
    if (!StepTree::remove(root, id_)) return;
    context().root.set(root);
}

void StepCard::tryStep(bool toEnd) {
    // Checked again here, although the menu greys out the items, because the context could have
    // changed since the menu was built.
    if (!trialsEnabled()) return;
    context().model()->tryStep(*context().macro, id_, slot(), toEnd);
}

QWidget* StepCard::header() const { return header_; }

bool StepCard::targeted() const { return header_->targeted(); }

// The row keeps its last text after it is hidden, so hidden must count as no result.
std::string StepCard::resultText() const { return !result_ || result_->isHidden() ? std::string() : resultText_->text(); }

QWidget* StepCard::memoField() const { return !memo_ || memo_->isHidden() ? nullptr : memo_->field(); }

void StepCard::makeResultRow() {
    if (result_) return;
    result_ = new QWidget(body_->parentWidget());
    auto* r = new QHBoxLayout(result_);
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(6);
    resultIcon_ = new StepResultIcon(result_);
    r->addWidget(resultIcon_, 0, Qt::AlignTop);
    resultText_ = new ThemeLabel("", UIType::note(), Theme::ink, result_);
    resultText_->setWordWrap(true);
    r->addWidget(resultText_, 1);
    result_->hide();
    // Goes to the top of the body and starts hidden; showState() fills it and shows it.
    body_->insertWidget(0, result_);
}

void StepCard::makeMemoRow() {
    if (memo_) return;
    memo_ = new StepMemo(*this, body_->parentWidget());
    memo_->hide();
    // Keeps the result above the memo whichever is made first. If the result exists, the memo goes
    // in at 1; if not, at 0, and a result made later goes in at 0 and pushes it down.
    body_->insertWidget(result_ ? 1 : 0, memo_);
}

// Searches the nested lists only and does not test this card itself. Before the fields are built
// there are no nested cards, so the answer is null even if the tree holds that step below this
// one.
StepCard* StepCard::findCard(const Uuid& id) const {
    if (!fields_) return nullptr;
    for (StepListView* b : fields_->branches())
        if (StepCard* c = b->card(id)) return c;
    return nullptr;
}

void StepCard::contextMenuEvent(QContextMenuEvent* e) {
    if (context().readOnly) return;
    auto menu = moreItems();
    menu->exec(e->globalPos());
}

} // namespace varnok
