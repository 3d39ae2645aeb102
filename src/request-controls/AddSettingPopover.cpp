/*
 * Builds a popover with two bodies, one for the page's own way of adding and one for a written
 * request, and keeps both in step with the chosen mode and the helper's state. Tile choices, text
 * edits and changes of the helper's phase or status all end in refresh(), which reads everything
 * anew and sets what is visible and enabled. A request goes from the field through send() to the
 * helper, by the button or the keyboard. Closing is left to the callbacks the owner passes in.
 */
#include "request-controls/AddSettingPopover.h"

#include "base/L10n.h"
#include "base/Text.h"
#include "claude/ClaudeHelper.h"
#include "request-controls/ClaudeReply.h"
#include "request-controls/ProgressSpinner.h"
#include "request-controls/RequestField.h"
#include "look/ActionButton.h"
#include "look/ChoiceTiles.h"
#include "look/FocusRing.h"
#include "look/QuietPopoverFocus.h"
#include "look/ReturnSends.h"
#include "look/Stacks.h"
#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace varnok {

namespace {

ThemeLabel* wrapped(const std::string& text, QWidget* parent) {
    auto* label = new ThemeLabel(text, UIType::note(), Theme::sub, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

AddSettingPopover::AddSettingPopover(ClaudeHelper& helper, DraftArea area, Binding<AddSettingMode> mode,
                                     std::function<void()> manual, std::function<void()> dismiss, QWidget* parent)
    : PopoverFrame(parent), helper_(helper), area_(area), mode_(std::move(mode)), manual_(std::move(manual)),
      dismiss_(std::move(dismiss)) {
    setFixedWidth(popoverWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(12);
    // This makes the layout fix the popover to its size hint, so the width comes from the
    // children: the tiles' fixed 480 - 2 * 16 = 448 plus the two insets gives 480 again.
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->addWidget(new ThemeLabel(addTitle(area), UIType::heading(), Theme::ink, this));

    // The tiles read the owner's value directly, but their setter also refreshes. The value is
    // stored first because refresh() reads the mode back to pick the body; with the plain binding
    // a choice would be stored and the body left as it was.
    Binding<AddSettingMode> tilesMode{mode_.get, [this](const AddSettingMode& m) {
                                          mode_.set(m);
                                          refresh();
                                      }};
    tiles_ = new ChoiceTiles<AddSettingMode>(
        {{AddSettingMode::manual, manualLabel(area)}, {AddSettingMode::claude, L("Claude Code に頼む")}}, tilesMode, 2,
        {{AddSettingMode::manual, manualNote(area)}, {AddSettingMode::claude, L("やりたいことを文で伝える")}}, {}, this);
    tiles_->setFixedWidth(popoverWidth - 2 * inset);
    column->addWidget(tiles_);

    auto* stack = new QGridLayout;
    stack->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* manualColumn = nullptr;
    manualBody_ = keptColumn(this, manualColumn, 12);
    auto* text = wrapped(manualText(area), manualBody_);
    text->setFixedWidth(popoverWidth - 2 * inset);
    manualColumn->addWidget(text);
    auto* manualRow = new QHBoxLayout;
    manualRow->addStretch(1);
    // The popover does not close itself here. The callback has to do it, as AddSettingButton's
    // relay does before its delayed hand-over.
    manualButton_ = new ActionButton(varnok::manualButton(area), ActionKind::primary, [this] {
        if (manual_) manual_();
    }, manualBody_);
    manualRow->addWidget(manualButton_);
    manualColumn->addLayout(manualRow);
    manualColumn->addStretch(1);

    QVBoxLayout* claudeColumn = nullptr;
    claudeBody_ = keptColumn(this, claudeColumn, 8);
    claudeColumn->addWidget(new ThemeLabel(L("頼むこと"), UIType::note(), Theme::sub, claudeBody_));
    field_ = requestField(claudeBody_);
    field_->setPlaceholderText(QString::fromStdString(example(area)));
    field_->installEventFilter(this);
    // Each edit refreshes, because the request button's enabled state depends on the text.
    connect(field_, &QPlainTextEdit::textChanged, this, [this] { refresh(); });
    claudeColumn->addWidget(field_);
    inputFocusRing(field_);
    auto* hint = wrapped(L("作った下書きは、この画面の上に「下書き」として出ます。中身を見て「入れる」を押すまで、設定は変わりません。"),
                         claudeBody_);
    hint->setFixedWidth(popoverWidth - 2 * inset);
    claudeColumn->addWidget(hint);
    auto* status = new QHBoxLayout;
    status->setSpacing(6);
    spinner_ = new ProgressSpinner(14, claudeBody_);
    status->addWidget(spinner_);
    status_ = new ThemeLabel("", UIType::note(), Theme::sub, claudeBody_);
    // Of the 448 pixels inside the insets, 120 are held back for the spinner, the gaps and the
    // button, which leaves 328 for the status line.
    status_->setMaximumWidth(popoverWidth - 2 * inset - 120);
    status->addWidget(status_);
    status->addStretch(1);
    status->addSpacing(8);
    // No button is switched here; stop and request change places when a refresh() finds the helper
    // no longer running.
    stop_ = new ActionButton(ClaudeFaces::stopIcon, ClaudeFaces::stop(), ActionKind::stop, [this] { helper_.stop(); }, claudeBody_);
    status->addWidget(stop_);
    request_ = new ActionButton(ClaudeFaces::requestIcon, ClaudeFaces::request(), ActionKind::primary, [this] { send(); },
                                claudeBody_);
    status->addWidget(request_);
    claudeColumn->addLayout(status);

    // Sharing cell (0, 0) works because refresh() shows exactly one of the two bodies at a time.
    stack->addWidget(manualBody_, 0, 0, Qt::AlignTop);
    stack->addWidget(claudeBody_, 0, 0, Qt::AlignTop);
    column->addLayout(stack);

    QuietPopoverFocus::install(this);
    // Observing starts only now because refresh() uses the bodies, field, spinner, status and
    // buttons created above. The final call sets the first state, including that of a request
    // already running when the popover opens.
    phase_ = helper_.phase.observe([this] { refresh(); });
    text_ = helper_.status.observe([this] { refresh(); });
    refresh();
}

void AddSettingPopover::refresh() {
    const bool claude = mode_.get() == AddSettingMode::claude;
    manualBody_->setVisible(!claude);
    claudeBody_->setVisible(claude);
    tiles_->refresh();
    const bool running = helper_.running();
    // The field is locked while a request runs, so its text cannot change until the helper is
    // done.
    field_->setEnabled(!running);
    spinner_->setVisible(running);
    status_->setVisible(running);
    if (running) {
        const QString line = QString::fromStdString(helper_.status.get());
        // Measured against the maximum width, not the current one, which follows from the text
        // itself. A line wider than 328 pixels is cut on the right and ends in an ellipsis.
        status_->setText(status_->fontMetrics().elidedText(line, Qt::ElideRight, status_->maximumWidth()).toStdString());
    }
    stop_->setVisible(running);
    request_->setVisible(!running);
    request_->setEnabled(!trimSpaces(field_->toPlainText().toStdString()).empty());
}

void AddSettingPopover::send() {
    const std::string text = trimWhitespace(field_->toPlainText().toStdString());
    // Checked here as well as in refresh(), because the keyboard path and outside callers reach
    // send() without passing the request button's enabled state.
    if (text.empty() || helper_.running()) return;
    helper_.start(ClaudeTask::setting(area_, text));
    // The text was copied above, so the field can be emptied once the request has started;
    // clearing also fires textChanged and so another refresh(). The dismissal comes last because
    // AddSettingButton's callback closes a popover that deletes itself on close.
    field_->clear();
    if (dismiss_) dismiss_();
}

// Catches the key events that returnSends() accepts before the field sees them. They are consumed
// even when send() declines a blank text, so they add no line break; other events go on to the
// base class.
bool AddSettingPopover::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && returnSends(*event)) {
        send();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace varnok
