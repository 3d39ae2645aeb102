#pragma once
// The permissions tab: the three system permissions, whether each is granted, a button to ask for
// it and one to the system's settings. While the page is shown it reads the states again every 2 s;
// a hint left under a row after a refused request stays for the life of the window.

#include "app/views/settings/SettingsPage.h"
#include "base/Scheduler.h"
#include "keyboard/PermissionItem.h"

#include <array>
#include <map>
#include <string>

namespace varnok {

class ActionButton;
class ThemeIcon;
class ThemeLabel;

class SettingsPermissionsPage : public SettingsPage {
public:
    static constexpr double recheckSeconds = 2.0;

    explicit SettingsPermissionsPage(SettingsServices& services, QWidget* parent = nullptr);
    ~SettingsPermissionsPage() override;
    void refresh() override;
    void shown() override;
    void hidden() override;

    // What the request button does.
    void ask(PermissionItem item);

    struct Row {
        ThemeIcon* glyph = nullptr;
        ThemeLabel* title = nullptr;
        ThemeLabel* state = nullptr;
        ThemeLabel* purpose = nullptr;
        ThemeLabel* hint = nullptr;
        ActionButton* request = nullptr;
        ActionButton* openSettings = nullptr;
    };
    const Row& row(PermissionItem item) const { return rows_[std::size_t(item)]; }
    ActionButton* onboardingButton() const { return onboarding_; }
    int tick() const { return tick_; }
    bool rechecking() const { return timer_.active(); }

private:
    std::array<Row, 3> rows_{};
    std::map<PermissionItem, std::string> notes_;
    int tick_ = 0;
    Timer timer_;
    ActionButton* onboarding_;
};

} // namespace varnok
