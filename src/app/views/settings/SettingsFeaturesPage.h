#pragma once
// The features tab: a switch per feature (the last one on cannot be switched off) and, below it,
// the pause section.

#include "app/views/settings/SettingsPage.h"
#include "settings/Feature.h"

#include <array>
#include <set>

namespace varnok {

class ActionButton;
class SettingsPauseSection;
class SwitchToggle;
class ThemeIcon;
class ThemeLabel;
class WarningLine;

class SettingsFeaturesPage : public SettingsPage {
public:
    explicit SettingsFeaturesPage(SettingsServices& services, QWidget* parent = nullptr);
    void refresh() override;

    struct Row {
        ThemeIcon* icon = nullptr;
        ThemeLabel* title = nullptr;
        ThemeLabel* purpose = nullptr;
        ThemeLabel* state = nullptr;
        SwitchToggle* toggle = nullptr;
        QWidget* divider = nullptr;   // none after the last feature
    };
    const Row& row(Feature feature) const { return rows_[std::size_t(order(feature))]; }
    ActionButton* onboardingButton() const { return onboarding_; }
    WarningLine* remapWarning() const { return remapWarning_; }
    SettingsPauseSection* pause() const { return pause_; }

    // Whether the feature is the only one still on.
    static bool isLast(Feature feature, const std::set<Feature>& disabled);

private:
    std::array<Row, 8> rows_{};
    ActionButton* onboarding_;
    WarningLine* remapWarning_;
    SettingsPauseSection* pause_;
};

} // namespace varnok
