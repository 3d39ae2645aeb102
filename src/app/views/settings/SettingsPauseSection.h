#pragma once
// The pause section of the features tab: the pause now, how far it reaches, the keys that toggle it
// and whether each switch is announced.

#include "app/views/settings/SettingsPage.h"
#include "remap/RemapRule.h"

#include <vector>

class QCheckBox;
class QVBoxLayout;

namespace varnok {

class ActionButton;
class OptionFace;
class ThemeIcon;
class ThemeLabel;

class SettingsPauseSection : public QWidget {
public:
    explicit SettingsPauseSection(SettingsServices& services, QWidget* parent = nullptr);
    void refresh();

    // The enabled rules that toggle the pause, in list order.
    static std::vector<RemapRule> pauseKeys(const std::vector<RemapRule>& rules);

    ThemeIcon* stateIcon() const { return stateIcon_; }
    ThemeLabel* stateText() const { return stateText_; }
    ActionButton* pauseButton() const { return pauseButton_; }
    const std::vector<OptionFace*>& scopeTiles() const { return scopes_; }
    // One line per pause key: its key text, then its trigger text.
    std::vector<std::pair<std::string, std::string>> shownKeys() const { return shownKeys_; }
    ThemeLabel* noKeysNote() const { return noKeys_; }
    ActionButton* addKeyButton() const { return addKey_; }
    QCheckBox* notifyBox() const { return notify_; }

private:
    SettingsServices& s_;
    ThemeIcon* stateIcon_;
    ThemeLabel* stateText_;
    ActionButton* pauseButton_;
    std::vector<OptionFace*> scopes_;
    QVBoxLayout* keyList_;
    std::vector<std::pair<std::string, std::string>> shownKeys_;
    ThemeLabel* noKeys_;
    ActionButton* addKey_;
    QCheckBox* notify_;
};

} // namespace varnok
