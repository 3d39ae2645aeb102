#pragma once
// Where the macro page puts the step editors: the step list of the editor (read-only in a draft)
// and the shelf at the page's right edge.

#include "look/Binding.h"
#include "macro/Macro.h"

#include <optional>
#include <vector>

class QWidget;

namespace varnok {

class MacroModel;
class PaneServices;

namespace StepSlots {
QWidget* list(const PaneServices& pane, Binding<std::vector<MacroStep>> root, std::optional<Uuid> macro, bool readOnly,
              QWidget* parent);
QWidget* shelf(MacroModel& model, bool enabled, QWidget* parent);
void setShelfEnabled(QWidget* shelf, bool enabled);
} // namespace StepSlots

} // namespace varnok
