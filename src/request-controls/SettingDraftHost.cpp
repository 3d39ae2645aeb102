/*
 * Lays a reply over a setting page and presents a review sheet for it, from a child widget of zero
 * height. Changes of the request's area, phase or reply text, popovers and pane resizes all lead
 * to place(), which works out visibility and geometry from the current state. The sheet's
 * presenter is made on show and dropped on hide, so it follows the page's visibility.
 */
#include "request-controls/SettingDraftHost.h"

#include "claude/DraftsModel.h"
#include "request-controls/ClaudeReply.h"
#include "request-controls/SettingDraftSheet.h"
#include "look/PopoverFrame.h"

#include <QEvent>

namespace varnok {

SettingDraftHost::SettingDraftHost(DraftsModel& model, platform::FileInfo* files, DraftArea area, QWidget* pane)
    : QWidget(pane), model_(model), files_(files), area_(area), pane_(pane) {
    setFixedHeight(0);
    reply_ = new ClaudeReply(model.claude, pane);
    pane->installEventFilter(this);
    ClaudeHelper& h = model.claude;
    area__ = h.settingArea.observe([this] { place(); });
    phase_ = h.phase.observe([this] { place(); });
    text_ = h.reply.observe([this] { place(); });
    popover_ = PopoverFrame::onShownChange([this] { place(); });
    // The same file checked again shows in place; the sheet itself opens and closes with the cell.
    reviewing_ = model.reviewingDraft.observe([this] {
        if (SettingDraftSheet* open = sheet(); open && model_.reviewingDraft.get()) open->setDraft(*model_.reviewingDraft.get());
    });
    place();
}

SettingDraftHost::~SettingDraftHost() {
    if (pane_) pane_->removeEventFilter(this);
}

bool SettingDraftHost::replyShown() const {
    return model_.claude.settingArea.get() == area_ && reply_->wanted();
}

SettingDraftSheet* SettingDraftHost::sheet() const {
    return sheet_ ? static_cast<SettingDraftSheet*>(sheet_->sheet()) : nullptr;
}

void SettingDraftHost::place() {
    const bool shown = replyShown();
    reply_->setVisible(shown);
    if (!shown) return;
    // 20 is left free on both sides but the width never falls below 120: a pane of 600 gives 560,
    // one of 130 gives 120 rather than 90.
    const int width = std::max(120, pane_->width() - 2 * replySide);
    reply_->placeClear(QRect(replySide, replyTop, width, reply_->layoutFor(width)));
    reply_->raise();
}

bool SettingDraftHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pane_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) place();
    return QWidget::eventFilter(watched, event);
}

void SettingDraftHost::showEvent(QShowEvent*) {
    // Restoring a minimised window sends a show event too; the presenter kept through that is
    // reused.
    if (sheet_) return;
    sheet_ = std::make_unique<ModelSheet<SettingDraft>>(*this, model_.reviewingDraft,
                                                        [this](const SettingDraft& draft, QWidget* window) -> QDialog* {
                                                            return new SettingDraftSheet(model_, draft, files_, window);
                                                        });
}

// A page taken off the screen presents nothing; the page shown next does.
void SettingDraftHost::hideEvent(QHideEvent* event) {
    // Spontaneous hides come from the window system, as on minimising, and leave the presenter in
    // place.
    if (!event->spontaneous()) sheet_.reset();
}

} // namespace varnok
