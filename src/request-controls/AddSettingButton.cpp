/*
 * Puts a draft status and an add button in one row, opens a popover under the button, and runs the
 * page's manual action a quarter second after closing that popover.
 */
#include "request-controls/AddSettingButton.h"

#include "claude/DraftsModel.h"
#include "request-controls/SettingDraftStatus.h"

#include <QHBoxLayout>

namespace varnok {

AddSettingButton::AddSettingButton(DraftsModel& model, Scheduler& scheduler, DraftArea area, ActionKind kind,
                                   std::function<void()> manual, QWidget* parent)
    : QWidget(parent), model_(model), scheduler_(scheduler), area_(area), manual_(std::move(manual)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    status_ = new SettingDraftStatus(model, area, this);
    row->addWidget(status_);
    button_ = new ActionButton("add_circle", addTitle(area), kind, [this] { open(); }, this);
    row->addWidget(button_);
}

void AddSettingButton::open() {
    // The QPointer empties itself once the closed popover is deleted, so nothing has to reset it;
    // until then a further press does nothing.
    if (popover_) return;
    Binding<AddSettingMode> mode{[this] { return mode_; }, [this](const AddSettingMode& m) { mode_ = m; }};
    // The manual choice closes the popover, then hands over to the page a moment later.
    auto relay = [this] {
        close();
        // Cancelling first means a newer choice replaces a hand-over still waiting.
        relay_.cancel();
        relay_ = scheduler_.after(manualDelay, guard_.wrap([this] {
            if (manual_) manual_();
        }));
    };
    auto* popover = new AddSettingPopover(model_.claude, area_, mode, relay, [this] { close(); }, this);
    popover->setWindowFlags(Qt::Popup);
    popover->setAttribute(Qt::WA_DeleteOnClose, true);
    // Kept before the popover is shown, since close() finds it only through this pointer.
    popover_ = popover;
    popover->placeAt(*button_);
    popover->show();
}

void AddSettingButton::close() {
    if (popover_) popover_->close();
}

} // namespace varnok
