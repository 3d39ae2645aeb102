#pragma once
// The add button of a setting page with its draft status beside it and its popover below it: the
// page's own way of adding, or a request to Claude Code for a draft of the page's area. The mode
// the user chose stays as long as the button.

#include "base/Scheduler.h"
#include "base/WeakGuard.h"
#include "request-controls/AddSettingPopover.h"
#include "look/ActionButton.h"
#include "settings/DraftArea.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>

namespace varnok {

class DraftsModel;
class SettingDraftStatus;

class AddSettingButton : public QWidget {
public:
    static constexpr double manualDelay = 0.25;

    AddSettingButton(DraftsModel& model, Scheduler& scheduler, DraftArea area, ActionKind kind, std::function<void()> manual,
                     QWidget* parent = nullptr);

    DraftArea area() const { return area_; }
    std::string title() const { return button_->title(); }
    AddSettingMode mode() const { return mode_; }
    ActionButton* button() const { return button_; }
    SettingDraftStatus* status() const { return status_; }
    // Opens the popover, as a press on the button does.
    void click() { button_->click(); }
    // The open popover, or none.
    AddSettingPopover* popover() const { return popover_; }

private:
    void open();
    void close();

    DraftsModel& model_;
    Scheduler& scheduler_;
    DraftArea area_;
    std::function<void()> manual_;
    AddSettingMode mode_ = AddSettingMode::manual;
    SettingDraftStatus* status_;
    ActionButton* button_;
    QPointer<AddSettingPopover> popover_;
    Timer relay_;
    WeakGuard guard_;
};

} // namespace varnok
