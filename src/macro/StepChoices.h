#pragma once
// How the step editors read a step: which option a choice shows for a stored mode (never written
// back by itself), the defaults of the window size row, the weekday and time fields, the wait
// labels, the names and Macs offered, the callMacro rows, the duplicate of a card and the macro the
// editor shows.

#include "macro/Macro.h"
#include "macro/MacroSeries.h"
#include "macro/MacroCond.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace varnok::StepChoices {

// The option a kind's mode choice shows: editText its mode or "trim" when empty, clipboard "get" or
// "set", repeatSteps "lines" or "times", chromeTab and windowOp a known mode or their first, click
// "screen", "image" or "window", fileOp its mode as read, the conditions their kind; other kinds
// their mode as stored.
std::string shownMode(const MacroStep& step);
// The kind the condition editor shows: the mode's kind when it is offered, else front.
MacroCond::Kind conditionKind(const std::string& mode, const std::vector<MacroCond::Kind>& offered);
std::vector<MacroCond::Kind> offeredConditions(MacroStep::Kind kind);

// What the window size row writes when it appears: each below its stepper's bound.
struct SizeDefaults {
    std::optional<int> width;
    std::optional<int> height;
    bool operator==(const SizeDefaults&) const = default;
};
SizeDefaults sizeDefaults(int dx, int dy);

// A weekday ticked on is appended unless there, ticked off removed everywhere.
std::vector<int> toggledDay(std::vector<int> days, int day, bool on);
// The minutes a time field shows; 09:00 for a text that does not read.
int shownMinutes(const std::string& text);
std::string timeText(int hour, int minute);

// "0.5 秒", "1 秒": one decimal below a second, else the shortest form, whatever the locale.
std::string waitLabel(double seconds);
std::string secondsLabel(double seconds);

// Every variable name of the tree, depth first, once each, without the current one.
std::vector<std::string> variableNames(const std::vector<MacroStep>& root, const std::string& current);
// The known Macs, then the step's names they lack, in the step's order.
std::vector<std::string> offeredMacs(const std::vector<std::string>& known, const std::vector<std::string>& macs);
std::vector<std::string> toggledMac(std::vector<std::string> macs, const std::string& name, bool on);
// "選択してください" for none, then every macro but the one shown, in list order.
std::vector<std::pair<std::optional<Uuid>, std::string>> callMacroRows(const MacroSeries& macros,
                                                                       const std::optional<Uuid>& shown);

// Inserts a copy of the step with fresh ids (its nested steps' too) right after it in the slot's
// list; false with root unchanged when the step or the slot is gone.
bool duplicated(std::vector<MacroStep>& root, const StepSlot& slot, const Uuid& id);

// The macro the editor shows: the selected one, else the first.
std::optional<Uuid> shownMacro(const MacroSeries& macros, const std::optional<Uuid>& selection);

} // namespace varnok::StepChoices
