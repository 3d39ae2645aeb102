#pragma once
// The row beside a setting page's add button: the progress of a running setting request of the
// page's area with its stop button, else a button counting the area's waiting drafts that opens
// the first of them, else nothing.

#include "base/Subscription.h"
#include "settings/DraftArea.h"

#include <QWidget>

#include <vector>

namespace varnok {

class ActionButton;
class DraftsModel;
class ProgressSpinner;
class ThemeLabel;
struct SettingDraft;

class SettingDraftStatus : public QWidget {
public:
    SettingDraftStatus(DraftsModel& model, DraftArea area, QWidget* parent = nullptr);

    // The model's drafts that touch the area, in its order.
    std::vector<SettingDraft> drafts() const;
    bool showsProgress() const;
    ThemeLabel* statusLabel() const { return status_; }
    ActionButton* stopButton() const { return stop_; }
    ActionButton* draftsButton() const { return drafts_; }

private:
    void refresh();
    DraftsModel& model_;
    DraftArea area_;
    ProgressSpinner* spinner_;
    ThemeLabel* status_;
    ActionButton* stop_;
    ActionButton* drafts_;
    Subscription phase_, text_, area__, list_;
};

} // namespace varnok
