#pragma once
// "マクロを追加": build a macro oneself (through the page's add sheet) or ask Claude Code in a
// sentence, to fix the target macro when there is one. Both bodies stand in one place at the
// larger one's size. The request text is the helper's, shared by every request field.
// ClaudeStatusLine is the page's one-line view of the same helper.

#include "base/Subscription.h"
#include "base/WeakGuard.h"
#include "claude/ClaudeTask.h"
#include "look/Binding.h"
#include "macro/Macro.h"

#include "look/PopoverFrame.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QHBoxLayout;
class QPlainTextEdit;

namespace varnok {

class ActionButton;
class ClaudeHelper;
class MacroModel;
class PaneIconButton;
class MIcon;
class ProgressSpinner;
class Scheduler;
class ThemeLabel;
template <class T>
class ChoiceTiles;

enum class AddMacroMode { manual, claude };

class AddMacroPopover : public PopoverFrame {
public:
    static constexpr int popoverWidth = 480;
    static constexpr int inset = 16;
    static constexpr double focusDelay = 0.2;

    // start: how a request goes to Claude Code; empty: the model's helper.
    AddMacroPopover(MacroModel& model, ClaudeHelper& helper, Binding<AddMacroMode> mode, bool focusField,
                    std::function<void()> manual, Scheduler& scheduler, std::function<void(const ClaudeTask&)> start = {},
                    QWidget* parent = nullptr);
    ~AddMacroPopover() override;

    // The macro the request would fix: the helper's target while it names a listed macro.
    std::optional<Macro> targetMacro() const;
    // The request: built or a fix; the field empties only once the helper runs it.
    void send();
    void refresh();
    // Puts the keyboard focus into the request field.
    void focusRequestField();

    bool focusField() const { return focusField_; }
    AddMacroMode mode() const { return mode_.get(); }
    QPlainTextEdit* field() const { return field_; }
    ActionButton* sendButton() const { return send_; }
    ActionButton* stopButton() const { return stop_; }
    ActionButton* manualButton() const { return manualButton_; }
    QWidget* manualBody() const { return manualBody_; }
    QWidget* claudeBody() const { return claudeBody_; }
    QWidget* chip() const { return chip_; }
    ThemeLabel* chipText() const { return chipText_; }
    PaneIconButton* chipClose() const { return chipClose_; }
    ThemeLabel* caption() const { return caption_; }
    ThemeLabel* statusText() const { return status_; }
    ThemeLabel* costText() const { return cost_; }
    ChoiceTiles<AddMacroMode>* tiles() const { return tiles_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The status text's width: the row less its other parts that show.
    int statusRoom() const;

    MacroModel& model_;
    ClaudeHelper& helper_;
    Binding<AddMacroMode> mode_;
    bool focusField_;
    std::function<void()> manual_;
    Scheduler& scheduler_;
    std::function<void(const ClaudeTask&)> start_;
    QWidget* manualBody_;
    QWidget* claudeBody_;
    QPlainTextEdit* field_;
    ActionButton* manualButton_;
    ActionButton* send_;
    ActionButton* stop_;
    ProgressSpinner* spinner_;
    ThemeLabel* status_;
    QHBoxLayout* statusRow_ = nullptr;
    ThemeLabel* cost_;
    ThemeLabel* caption_;
    QWidget* chip_;
    ThemeLabel* chipText_;
    PaneIconButton* chipClose_;
    ChoiceTiles<AddMacroMode>* tiles_;
    bool writing_ = false;
    std::vector<Subscription> watches_;
    WeakGuard guard_;
};

class ClaudeStatusLine : public QWidget {
public:
    explicit ClaudeStatusLine(ClaudeHelper& helper, QWidget* parent = nullptr);
    void refresh();
    ThemeLabel* text() const { return text_; }
    bool spinning() const;
    bool warning() const;

private:
    ClaudeHelper& helper_;
    ProgressSpinner* spinner_;
    MIcon* warn_;
    ThemeLabel* text_;
    std::vector<Subscription> watches_;
};

} // namespace varnok
