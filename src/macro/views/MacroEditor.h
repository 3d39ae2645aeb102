#pragma once
// The editing column of one macro: its name and key, the trial run, the key assignment, the Claude
// Code and "編集" menus, the off-here, stopped and Accessibility rows, its steps, other ways to
// start and recent runs. It keeps no copy of the macro: it looks it up by id at every refresh and
// writes each change into the model's list once.

#include "app/PaneServices.h"
#include "base/Subscription.h"
#include "base/Uuid.h"
#include "base/WeakGuard.h"
#include "macro/Macro.h"
#include "macro/views/MacroPaneLinks.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QDialog;
class QMenu;
class QScrollArea;
class QVBoxLayout;

namespace varnok {

class ActionButton;
class ClaudeHelper;
class MacroKeyCap;
class MacroModel;
class MacroRunHistory;
class MacroTriggerList;
class RulesModel;
class Scheduler;
class ThemeLabel;
namespace platform {
class Permissions;
class Workspace;
}

class MacroEditor : public QWidget {
public:
    static constexpr double trialDelay = 0.4;
    static constexpr double refreshDelay = 0.6;
    static constexpr std::size_t repairLines = 5;

    struct Services {
        Scheduler* scheduler = nullptr;
        platform::Workspace* workspace = nullptr;
        platform::Permissions* permissions = nullptr;
        // Whether nothing but the program can bring its hidden window back (a Linux desktop with
        // no status area): then a trial shows it again once its run ends.
        std::function<bool()> nothingBringsBack;
    };

    MacroEditor(const PaneServices& pane, Uuid macroID, const MacroPaneLinks& links, Services services,
                std::function<void()> rename, std::function<void()> remove, QWidget* parent = nullptr);
    ~MacroEditor() override;

    const Uuid& macroID() const { return macroID_; }
    std::optional<Macro> macro() const;
    // Reads the macro, its rules and (when the file changed) the run log again.
    void refresh();

    // The header's and the rows' actions.
    void trial();
    void assignKey();
    void explain();
    void askFix();
    void repair();
    void openGroup();
    void openHistory();
    void restore(const Macro& version);
    std::unique_ptr<QMenu> editMenu();
    std::unique_ptr<QMenu> claudeMenu();

    ThemeLabel* nameLabel() const { return name_; }
    MacroKeyCap* keyCap() const { return key_; }
    QWidget* keyRow() const { return keyRow_; }
    ActionButton* trialButton() const { return trial_; }
    ActionButton* keyButton() const { return keyButton_; }
    ActionButton* claudeButton() const { return claude_; }
    ActionButton* editButton() const { return edit_; }
    QWidget* offHereRow() const { return offRow_; }
    QWidget* stoppedRow() const { return stoppedRow_; }
    ThemeLabel* stoppedText() const { return stoppedText_; }
    ActionButton* repairButton() const { return repair_; }
    QWidget* accessRow() const { return axRow_; }
    QWidget* stepList() const { return steps_; }
    MacroTriggerList* triggerList() const { return triggers_; }
    MacroRunHistory* runHistory() const { return history_; }
    QDialog* groupSheet() const { return groupSheet_; }
    QDialog* historySheet() const { return historySheet_; }
    // How often the run log was read for the stopped row.
    int logReads() const { return logReads_; }

private:
    QWidget* noticeRow(const std::string& icon, bool fill, ColorPair color, ThemeLabel*& text, ActionButton*& button,
                       const std::string& buttonTitle, std::function<void()> action);
    void refreshStopped(const std::optional<Macro>& macro);
    void refreshClaude();
    void followAddedStep(const std::vector<MacroStep>& steps);
    void showStep(const Uuid& id);
    void writeMacro(const std::function<void(Macro&)>& change);
    void startClaude(const ClaudeTask& task);

    PaneServices pane_;
    MacroModel& model_;
    RulesModel& rules_;
    ClaudeHelper& helper_;
    Uuid macroID_;
    MacroPaneLinks links_;
    Services s_;
    std::function<void()> rename_, remove_;
    ThemeLabel* name_;
    QWidget* keyRow_;
    MacroKeyCap* key_;
    ActionButton* trial_;
    ActionButton* keyButton_;
    ActionButton* claude_;
    ActionButton* edit_;
    QWidget* offRow_;
    ThemeLabel* offText_;
    ActionButton* offButton_;
    QWidget* stoppedRow_;
    ThemeLabel* stoppedText_;
    ActionButton* repair_;
    QWidget* axRow_;
    QWidget* steps_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    // The top-level steps last shown, to find the one a click on the shelf added at the end.
    std::optional<std::vector<Uuid>> shownSteps_;
    MacroTriggerList* triggers_ = nullptr;
    MacroRunHistory* history_ = nullptr;
    QPointer<QDialog> groupSheet_, historySheet_;
    struct LogStamp {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type modified{};
        bool exists = false;
        bool operator==(const LogStamp&) const = default;
    };
    std::optional<LogStamp> stamp_;
    std::optional<std::string> stopped_;
    int logReads_ = 0;
    std::vector<MacroTrigger> shownTriggers_;
    std::vector<Subscription> watches_;
    WeakGuard guard_;
};

} // namespace varnok
