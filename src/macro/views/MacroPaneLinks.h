#pragma once
// What the macro page reaches beyond the model: the macro trash (its count, its flag, the delete
// that fills it and its view), the run gate for the whole-macro trial, the rule editor, the trigger
// cards' services, the history's versions, the export and the file manager. The feature's plug
// fills them; stand-ins record what the page asked for where a piece is not installed.

#include "base/Published.h"
#include "base/Uuid.h"
#include "claude/ClaudeTask.h"
#include "macro/Macro.h"
#include "macro/MacroHistory.h"
#include "macro/views/TriggerRow.h"
#include "remap/RemapRule.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QDialog;
class QWidget;

namespace varnok {

struct MacroPaneLinks {
    using Done = std::function<void(const std::string& result)>;

    std::function<std::size_t()> trashCount;
    // The page shows the trash while it holds true.
    Published<bool>* showTrash = nullptr;
    std::function<void(const Uuid&)> deleteMacro;
    std::function<QWidget*(QWidget* parent)> trashView;
    // The gate: the result reaches done ("ok", "refused", …); a macro already running gets none.
    std::function<void(const Macro&, const std::string& trigger, Done done)> run;
    std::function<QDialog*(const RemapRule& rule, QWidget* window)> ruleSheet;
    TriggerListServices triggers;
    // Every Mac's earlier versions of the macro; runs on the background queue.
    std::function<std::vector<MacroHistory::Version>(const Macro& current)> versions;
    std::function<void(const Macro&)> exportMacro;
    std::function<void(const std::filesystem::path&)> showInFileManager;
    std::string machine;
    // Starts a Claude Code task; empty: the model's helper.
    std::function<void(const ClaudeTask&)> startClaude;
};

// The pieces not installed, recording what reaches them: an empty trash with its own flag, a delete
// that only records, a gate that only records and answers "ok".
struct MacroPaneStandIns {
    Published<bool> showTrash{false};
    std::vector<Uuid> deleted;
    struct Run {
        Macro macro;
        std::string trigger;
        MacroPaneLinks::Done done;
    };
    std::vector<Run> runs;
    std::vector<std::filesystem::path> shown;
    std::vector<Uuid> exported;

    // Links whose every member reaches this; they must not outlive it.
    MacroPaneLinks links();
};

} // namespace varnok
