#pragma once
// The general tab: appearance, opening at login, the menu-bar icon, the Dock icon and automatic
// updates.

#include "platform/LoginItem.h"
#include "app/views/settings/SettingsPage.h"

#include <optional>
#include <string>

class QCheckBox;

namespace varnok {

class ActionButton;
class SegmentedChoiceBase;
class ThemeLabel;
class WarningLine;

class SettingsGeneralPage : public SettingsPage {
public:
    explicit SettingsGeneralPage(SettingsServices& services, QWidget* parent = nullptr);
    void refresh() override;

    // Switches the login item, as a click on the check box does.
    void setOpenAtLogin(bool on);
    std::optional<platform::LoginItem::Status> loginStatus() const { return loginStatus_; }
    const std::optional<std::string>& loginError() const { return loginError_; }

    SegmentedChoiceBase* appearanceChoice() const { return appearance_; }
    SegmentedChoiceBase* dockChoice() const { return dock_; }
    QCheckBox* loginBox() const { return login_; }
    QCheckBox* menuBarBox() const { return menuBar_; }
    QCheckBox* updateBox() const { return update_; }
    QWidget* approvalLine() const { return approval_; }
    ThemeLabel* loginErrorNote() const { return errorNote_; }
    ThemeLabel* dockNote() const { return dockNote_; }
    WarningLine* dockWarning() const { return dockWarning_; }

private:
    std::optional<platform::LoginItem::Status> readLoginStatus() const;

    std::optional<platform::LoginItem::Status> loginStatus_;   // none without a login item
    std::optional<std::string> loginError_;

    SegmentedChoiceBase* appearance_;
    QCheckBox* login_;
    QWidget* approval_;
    ThemeLabel* errorNote_;
    QCheckBox* menuBar_;
    // Null where the desktop has no Dock.
    SegmentedChoiceBase* dock_ = nullptr;
    ThemeLabel* dockNote_ = nullptr;
    WarningLine* dockWarning_ = nullptr;
    QCheckBox* update_;
};

} // namespace varnok
