#pragma once
// The add-setting popover: a setting of the page's area made by hand (the page's own way of adding)
// or asked of Claude Code in words. Both bodies stand in one place at the taller one's size, so
// switching never resizes the popover.

#include "base/Subscription.h"
#include "look/Binding.h"
#include "settings/DraftArea.h"

#include "look/PopoverFrame.h"

#include <QWidget>

#include <functional>

class QPlainTextEdit;

namespace varnok {

class ActionButton;
class ClaudeHelper;
class ProgressSpinner;
class ThemeLabel;
template <class T>
class ChoiceTiles;

enum class AddSettingMode { manual, claude };

class AddSettingPopover : public PopoverFrame {
public:
    static constexpr int popoverWidth = 480;
    static constexpr int inset = 16;

    // dismiss closes the popover (the button's way; nothing in a snapshot).
    AddSettingPopover(ClaudeHelper& helper, DraftArea area, Binding<AddSettingMode> mode, std::function<void()> manual,
                      std::function<void()> dismiss, QWidget* parent = nullptr);

    // The request: the trimmed text to Claude Code as a setting task, then the field empties and the
    // popover closes; nothing for a blank text or while a request runs.
    void send();
    void refresh();

    QPlainTextEdit* field() const { return field_; }
    ActionButton* requestButton() const { return request_; }
    ActionButton* stopButton() const { return stop_; }
    ActionButton* manualButton() const { return manualButton_; }
    QWidget* manualBody() const { return manualBody_; }
    QWidget* claudeBody() const { return claudeBody_; }
    ThemeLabel* statusLabel() const { return status_; }
    ChoiceTiles<AddSettingMode>* tiles() const { return tiles_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ClaudeHelper& helper_;
    DraftArea area_;
    Binding<AddSettingMode> mode_;
    std::function<void()> manual_;
    std::function<void()> dismiss_;
    QWidget* manualBody_;
    QWidget* claudeBody_;
    QPlainTextEdit* field_;
    ActionButton* manualButton_;
    ActionButton* request_;
    ActionButton* stop_;
    ProgressSpinner* spinner_;
    ThemeLabel* status_;
    ChoiceTiles<AddSettingMode>* tiles_;
    Subscription phase_, text_;
};

} // namespace varnok
