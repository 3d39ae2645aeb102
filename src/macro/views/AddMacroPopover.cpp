/*
 * Shows the popover for adding a macro, either by hand or by a written request to ClaudeHelper,
 * and the one-line status of such a request. The widgets hold little state of their own: the
 * helper's observable cells and the macro list are the source, and nearly every change ends in
 * refresh, which sets all visible parts anew. The request text lives in the helper's draftText,
 * and the field and that cell are kept equal in both directions. Sending takes the draft, turns it
 * into a fix or a build task and clears it once the helper is running.
 */
#include "macro/views/AddMacroPopover.h"

#include "base/L10n.h"
#include "base/Scheduler.h"
#include "claude/ClaudeHelper.h"
#include "request-controls/ClaudeReply.h"
#include "request-controls/ProgressSpinner.h"
#include "request-controls/RequestField.h"
#include "look/ActionButton.h"
#include "look/ChoiceTiles.h"
#include "look/FocusRing.h"
#include "look/MIcon.h"
#include "look/QuietPopoverFocus.h"
#include "look/ReturnSends.h"
#include "look/Stacks.h"
#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "macro/MacroModel.h"
#include "macro/MacroPaneRules.h"
#include "macro/views/PaneRows.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace varnok {

namespace {

// Copies the helper's cells into a plain value, so that the status rules in MacroPaneRules work on
// one snapshot and need no helper.
MacroPaneRules::ClaudeState stateOf(const ClaudeHelper& h) {
    MacroPaneRules::ClaudeState s;
    s.running = h.running();
    s.failed = h.phase.get() == ClaudeHelper::Phase::failed;
    s.done = h.phase.get() == ClaudeHelper::Phase::done;
    s.idle = h.phase.get() == ClaudeHelper::Phase::idle;
    s.status = h.status.get();
    s.doneText = h.doneText.get();
    s.reply = h.reply.get();
    return s;
}

// sub leaves the switch and shares the final return, which also covers a value outside the listed
// tones.
ColorPair toneColor(MacroPaneRules::StatusLine::Tone t) {
    switch (t) {
    case MacroPaneRules::StatusLine::Tone::warn: return Theme::warn;
    case MacroPaneRules::StatusLine::Tone::good: return Theme::good;
    case MacroPaneRules::StatusLine::Tone::sub: break;
    }
    return Theme::sub;
}

// A rounded background behind the name of the macro to be fixed. The colour is read at each paint,
// so a repaint after a theme change picks up the new one.
class Chip : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), Theme::radius, Theme::radius);
        p.fillPath(path, Theme::accentSoft.now());
    }
};

} // namespace

// Builds both bodies at once and lets refresh choose between them. Switching the mode therefore
// keeps the text and the widgets of the body that is hidden.
AddMacroPopover::AddMacroPopover(MacroModel& model, ClaudeHelper& helper, Binding<AddMacroMode> mode, bool focusField,
                                 std::function<void()> manual, Scheduler& scheduler,
                                 std::function<void(const ClaudeTask&)> start, QWidget* parent)
    : PopoverFrame(parent), model_(model), helper_(helper), mode_(std::move(mode)), focusField_(focusField),
      manual_(std::move(manual)), scheduler_(scheduler), start_(std::move(start)) {
    // Without a start function the task goes straight to the helper. One passed in takes its place
    // entirely and has to start the helper itself, since send looks at helper_.running()
    // afterwards.
    if (!start_) start_ = [this](const ClaudeTask& task) { helper_.start(task); };
    setFixedWidth(popoverWidth);
    const int inner = popoverWidth - 2 * inset;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(12);
    // With SetFixedSize the popover follows the size hint of its layout, so its height changes
    // with the body shown.
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->addWidget(new ThemeLabel(L("マクロを追加"), UIType::heading(), Theme::ink, this));

    // The mode is not among the observed cells, so the binding given to the tiles is wrapped: it
    // passes the choice on and then refreshes to swap the bodies.
    Binding<AddMacroMode> tilesMode{mode_.get, [this](const AddMacroMode& m) {
                                        mode_.set(m);
                                        refresh();
                                    }};
    tiles_ = new ChoiceTiles<AddMacroMode>(
        {{AddMacroMode::manual, L("自分で組む")}, {AddMacroMode::claude, L("Claude Code に頼む")}}, tilesMode, 2,
        {{AddMacroMode::manual, L("名前とひな形を選んで作る")}, {AddMacroMode::claude, L("やりたいことを文で伝える")}}, {}, this);
    tiles_->setFixedWidth(inner);
    column->addWidget(tiles_);

    auto* stack = new QGridLayout;
    stack->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* manualColumn = nullptr;
    manualBody_ = keptColumn(this, manualColumn, 12);
    auto* text = new ThemeLabel(L("名前とひな形を選んで、手順を自分で並べます。書き出したマクロのファイルを読み込むこともできます。"),
                                UIType::note(), Theme::sub, manualBody_);
    text->setWordWrap(true);
    text->setFixedWidth(inner);
    manualColumn->addWidget(text);
    auto* manualRow = new QHBoxLayout;
    manualRow->addStretch(1);
    manualButton_ = new ActionButton(L("名前とひな形を選ぶ…"), ActionKind::primary, [this] {
        if (manual_) manual_();
    }, manualBody_);
    manualRow->addWidget(manualButton_);
    manualColumn->addLayout(manualRow);
    manualColumn->addStretch(1);

    QVBoxLayout* claudeColumn = nullptr;
    claudeBody_ = keptColumn(this, claudeColumn, 8);
    auto* targetLine = new QWidget(claudeBody_);
    targetLine->setFixedHeight(24);
    auto* targetRow = new QHBoxLayout(targetLine);
    targetRow->setContentsMargins(0, 0, 0, 0);
    targetRow->setSpacing(4);
    caption_ = new ThemeLabel(L("頼むこと"), UIType::note(), Theme::sub, targetLine);
    targetRow->addWidget(caption_);
    chip_ = new Chip(targetLine);
    auto* chipRow = new QHBoxLayout(chip_);
    chipRow->setContentsMargins(8, 3, 8, 3);
    chipRow->setSpacing(4);
    chipText_ = plainLabel("", UIType::note(), Theme::accent, chip_);
    chipText_->setMaximumWidth(inner - 60);
    chipRow->addWidget(chipText_);
    // Only the target is cleared. The observer on it refreshes, which hides the chip and brings
    // the caption back, and the typed text stays.
    chipClose_ = new PaneIconButton("close", 16, L("直すのをやめて、新しく組む"), L("直すのをやめる"),
                                [this] { helper_.target.set(std::nullopt); }, chip_, {16, 16});
    chipRow->addWidget(chipClose_);
    targetRow->addWidget(chip_);
    targetRow->addStretch(1);
    claudeColumn->addWidget(targetLine);

    field_ = requestField(claudeBody_);
    // Filled before textChanged is connected, so loading the draft is not taken for typing.
    field_->setPlainText(QString::fromStdString(helper_.draftText.get()));
    field_->installEventFilter(this);
    connect(field_, &QPlainTextEdit::textChanged, this, [this] {
        // writing_ breaks the circle between field and cell. Typing sets draftText, whose observer
        // would otherwise write the field again, and writing the field fires textChanged, which
        // would set the cell again.
        if (writing_) return;
        writing_ = true;
        helper_.draftText.set(field_->toPlainText().toStdString());
        writing_ = false;
        refresh();
    });
    claudeColumn->addWidget(field_);
    inputFocusRing(field_);
    auto* hint = new ThemeLabel(L("作った下書きは左の一覧に出ます。中身を見て「マクロに入れる」を押すまで、マクロは変わりません。"),
                                UIType::note(), Theme::sub, claudeBody_);
    hint->setWordWrap(true);
    hint->setFixedWidth(inner);
    claudeColumn->addWidget(hint);

    auto* status = new QHBoxLayout;
    // Kept because statusRoom walks this row to measure what is left for the status text.
    statusRow_ = status;
    status->setSpacing(6);
    spinner_ = new ProgressSpinner(14, claudeBody_);
    status->addWidget(spinner_);
    status_ = plainLabel("", UIType::note(), Theme::sub, claudeBody_);
    status->addWidget(status_);
    status->addStretch(1);
    status->addSpacing(8);
    const QFont digits = UIType::monoDigits(UIType::note());
    cost_ = plainLabel("", digits, Theme::sub, claudeBody_);
    cost_->setToolTip(QString::fromStdString(L("この頼みで使った量の目安（Claude Code の表示）")));
    status->addWidget(cost_);
    stop_ = new ActionButton(ClaudeFaces::stopIcon, ClaudeFaces::stop(), ActionKind::stop, [this] { helper_.stop(); }, claudeBody_);
    status->addWidget(stop_);
    send_ = new ActionButton(ClaudeFaces::requestIcon, ClaudeFaces::request(), ActionKind::primary, [this] { send(); }, claudeBody_);
    status->addWidget(send_);
    claudeColumn->addLayout(status);

    // Both bodies share one grid cell, aligned to its top, so one takes the place of the other.
    stack->addWidget(manualBody_, 0, 0, Qt::AlignTop);
    stack->addWidget(claudeBody_, 0, 0, Qt::AlignTop);
    column->addLayout(stack);

    QuietPopoverFocus::install(this, focusField_);
    // These four cells have the same type and fit in one loop; the others are observed one by one
    // below.
    for (auto* cell : {&helper_.status, &helper_.doneText, &helper_.reply, &helper_.draftText})
        watches_.push_back(cell->observe([this] {
            // The field is written only when the draft really differs. setPlainText moves the
            // cursor to the start and drops the undo history, which must not happen while someone
            // types.
            if (!writing_ && field_->toPlainText().toStdString() != helper_.draftText.get()) {
                writing_ = true;
                field_->setPlainText(QString::fromStdString(helper_.draftText.get()));
                writing_ = false;
            }
            refresh();
        }));
    watches_.push_back(helper_.phase.observe([this] { refresh(); }));
    watches_.push_back(helper_.cost.observe([this] { refresh(); }));
    watches_.push_back(helper_.target.observe([this] { refresh(); }));
    watches_.push_back(model_.macros.observe([this] { refresh(); }));
    // The mode is switched and refreshed before focus is asked for, because a field in a hidden
    // body cannot take it.
    watches_.push_back(helper_.focusRequest.observe([this] {
        mode_.set(AddMacroMode::claude);
        refresh();
        focusRequestField();
    }));
    refresh();
}

// The observers capture this, so they are let go first, while the members they use still exist.
AddMacroPopover::~AddMacroPopover() { watches_.clear(); }

// Looks the id up in the current list on each call. A macro deleted in the meantime gives nothing,
// and the popover then acts as for a new macro although the helper's target is still set.
std::optional<Macro> AddMacroPopover::targetMacro() const {
    const auto& target = helper_.target.get();
    if (!target) return std::nullopt;
    for (const Macro& m : model_.macros.get())
        if (m.id == *target) return m;
    return std::nullopt;
}

// Sets each part from the current state and relies on nothing from the previous call, so it can
// run after any change and in any number. The order matters only at the end, where the status text
// takes the room the other parts leave.
void AddMacroPopover::refresh() {
    const bool claude = mode_.get() == AddMacroMode::claude;
    manualBody_->setVisible(!claude);
    claudeBody_->setVisible(claude);
    tiles_->refresh();
    const auto target = targetMacro();
    caption_->setVisible(!target);
    chip_->setVisible(target.has_value());
    if (target) {
        const QString name = QString::fromStdString(L("「%@」を直す", target->name));
        // Measured against the maximum width, as the label's present width still belongs to the
        // old text. Cutting in the middle keeps both the start of the name and the closing words.
        chipText_->setText(chipText_->fontMetrics().elidedText(name, Qt::ElideMiddle, chipText_->maximumWidth()).toStdString());
    }
    field_->setPlaceholderText(QString::fromStdString(target ? L("例: Downloads を開く前に 1秒待つ")
                                                             : L("例: 毎月の提出フォルダとページを開いて並べる")));
    const bool running = helper_.running();
    // The request cannot be edited while the helper works on it. focusRequestField also returns
    // early during that time.
    field_->setEnabled(!running);
    const auto line = MacroPaneRules::popoverStatus(stateOf(helper_));
    spinner_->setVisible(line.kind == MacroPaneRules::StatusLine::Kind::progress);
    status_->setVisible(line.kind != MacroPaneRules::StatusLine::Kind::none);
    status_->setColor(toneColor(line.tone));
    const double cost = helper_.cost.get();
    cost_->setVisible(cost > 0);
    if (cost > 0) cost_->setText(MacroPaneRules::costText(cost));
    stop_->setVisible(running);
    send_->setVisible(!running);
    send_->setEnabled(MacroPaneRules::canSend(helper_.draftText.get()));
    // One line in what the row's other parts leave: cut only when it does not fit there.
    const int room = statusRoom();
    // Must come after the spinner, the cost and the buttons are shown or hidden and the cost text
    // is set, since statusRoom reads their hidden flags and size hints.
    status_->setMaximumWidth(room);
    status_->setText(status_->fontMetrics().elidedText(QString::fromStdString(line.text), Qt::ElideRight, room).toStdString());
}

// Starts from the inner width and takes off each shown widget with one spacing: a part 14 wide
// costs 14 + 6 = 20. The fixed spacer costs its 8 alone and the stretch nothing.
int AddMacroPopover::statusRoom() const {
    QHBoxLayout* status = statusRow_;
    int room = popoverWidth - 2 * inset;
    for (int i = 0; i < status->count(); ++i) {
        QLayoutItem* item = status->itemAt(i);
        if (item->widget() == status_) continue;
        if (QWidget* w = item->widget()) {
            // isHidden tells whether the part itself was hidden. isVisible would be false for all
            // of them until the popover is on screen, and the room would come out too large.
            if (w->isHidden()) continue;
            room -= w->sizeHint().width() + status->spacing();
        } else {
            room -= item->sizeHint().width();   // a spacer takes no spacing beside it
        }
    }
    // When the other parts need more than the whole width, the status gets none rather than a
    // negative width.
    return std::max(0, room);
}

// Called by the button and by the Return key. Return does not pass through the button's enabled
// state, so an empty text and a running request are checked here again.
void AddMacroPopover::send() {
    const std::string text = MacroPaneRules::sendText(helper_.draftText.get());
    if (text.empty() || helper_.running()) return;
    // The target is looked up at the moment of sending, so a macro deleted since it was chosen
    // turns the request into a build.
    if (const auto target = targetMacro()) start_(ClaudeTask::fix(*target, text));
    else start_(ClaudeTask::build(text));
    // A request that could not start stays for another try.
    if (helper_.running()) helper_.draftText.set(std::string());
}

// A disabled field cannot take focus, so nothing happens while a request runs. The window is
// activated only if it is already on screen, as keys go to the active window.
void AddMacroPopover::focusRequestField() {
    if (!field_->isEnabled()) return;
    if (QWidget* w = window(); w && w->isVisible()) w->activateWindow();
    field_->setFocus(Qt::OtherFocusReason);
}

void AddMacroPopover::showEvent(QShowEvent* event) {
    PopoverFrame::showEvent(event);
    // Focus is asked for after a delay and not within the show event. The callback uses this and
    // may come due late, so it goes through guard_.
    if (focusField_) scheduler_.after(focusDelay, guard_.wrap([this] { focusRequestField(); }));
}

// Returning true swallows the key, so a Return that sends does not also put a line break in the
// field. Other events go on to the base class.
bool AddMacroPopover::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && returnSends(*event)) {
        send();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The line reads the same helper cells as the popover but has its text chosen by barStatus, and it
// cannot start or stop anything.
ClaudeStatusLine::ClaudeStatusLine(ClaudeHelper& helper, QWidget* parent) : QWidget(parent), helper_(helper) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    spinner_ = new ProgressSpinner(14, this);
    row->addWidget(spinner_);
    warn_ = new MIcon("warning", 16, true, 400, this);
    warn_->setColor(Theme::warn.now());
    row->addWidget(warn_);
    text_ = plainLabel("", UIType::note(), Theme::sub, this);
    text_->setMaximumWidth(420);
    row->addWidget(text_);
    for (auto* cell : {&helper_.status, &helper_.doneText, &helper_.reply})
        watches_.push_back(cell->observe([this] { refresh(); }));
    watches_.push_back(helper_.phase.observe([this] { refresh(); }));
    // The icon was given a colour fixed at that moment, so it has to be set again when the theme
    // changes.
    watches_.push_back(Theme::onChange([this] { warn_->setColor(Theme::warn.now()); }));
    refresh();
}

// These two ask for the hidden flag, so the answer is right even while the line's window is not on
// screen.
bool ClaudeStatusLine::spinning() const { return !spinner_->isHidden(); }
bool ClaudeStatusLine::warning() const { return !warn_->isHidden(); }

// Spinner and warning icon exclude each other, as each belongs to one kind of status. With nothing
// to report the whole line hides and takes no room in its layout.
void ClaudeStatusLine::refresh() {
    const auto line = MacroPaneRules::barStatus(stateOf(helper_));
    spinner_->setVisible(line.kind == MacroPaneRules::StatusLine::Kind::progress);
    warn_->setVisible(line.kind == MacroPaneRules::StatusLine::Kind::failed);
    text_->setVisible(line.kind != MacroPaneRules::StatusLine::Kind::none);
    text_->setColor(toneColor(line.tone));
    // Cut against the fixed maximum of 420, so the result does not depend on a layout that has not
    // run yet.
    text_->setText(text_->fontMetrics().elidedText(QString::fromStdString(line.text), Qt::ElideRight, text_->maximumWidth()).toStdString());
    setVisible(line.kind != MacroPaneRules::StatusLine::Kind::none);
}

} // namespace varnok
