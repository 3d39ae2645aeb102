#pragma once
// The advanced tab: how long the macro run log and the macro trash keep their entries, and the
// program's version.

#include "app/views/settings/SettingsPage.h"

#include <string>

namespace varnok {

class ActionButton;
class SegmentedChoiceBase;
class ThemeLabel;

class SettingsAdvancedPage : public SettingsPage {
public:
    explicit SettingsAdvancedPage(SettingsServices& services, QWidget* parent = nullptr);
    void refresh() override;

    static std::string daysLabel(int days);
    // Opens the run-log folder; nothing when no macro has run yet.
    void openRunLog();

    SegmentedChoiceBase* runLogChoice() const { return runLog_; }
    SegmentedChoiceBase* trashChoice() const { return trash_; }
    ActionButton* runLogButton() const { return folder_; }
    ThemeLabel* versionLabel() const { return version_; }

private:
    SegmentedChoiceBase* runLog_;
    SegmentedChoiceBase* trash_;
    ActionButton* folder_;
    ThemeLabel* version_;
};

} // namespace varnok
