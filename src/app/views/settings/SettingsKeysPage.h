#pragma once
// The keys tab: the double-tap interval of the keyboard engine and the layout of the drawn keyboards.

#include "app/views/settings/SettingsPage.h"

#include <optional>
#include <string>

class QVBoxLayout;

namespace varnok {

class SegmentedChoiceBase;

class SettingsKeysPage : public SettingsPage {
public:
    explicit SettingsKeysPage(SettingsServices& services, QWidget* parent = nullptr);
    void refresh() override;

    // "0.45 秒": two significant digits, whatever the process locale.
    static std::string intervalLabel(double seconds);
    // "自動（今は JIS）" or "自動（今は US）".
    static std::string automaticLabel(bool jis);

    SegmentedChoiceBase* intervalChoice() const { return interval_; }
    SegmentedChoiceBase* keyboardChoice() const { return keyboard_; }

private:
    bool detectedJIS() const;
    // The automatic option names the detected table, so the choice is made again when it changes.
    void buildKeyboardChoice(bool jis);

    SegmentedChoiceBase* interval_;
    SegmentedChoiceBase* keyboard_ = nullptr;
    QVBoxLayout* keyboardColumn_;
    std::optional<bool> shownJIS_;
};

} // namespace varnok
