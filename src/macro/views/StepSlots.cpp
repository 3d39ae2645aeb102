/*
 * Builds the macro page's two step editors and hands them out as plain widgets, so the page can
 * place them without knowing their classes.
 */
#include "macro/views/StepSlots.h"

#include "macro/views/StepListContext.h"
#include "macro/views/StepListView.h"
#include "macro/views/StepShelf.h"

namespace varnok::StepSlots {

QWidget* list(const PaneServices& pane, Binding<std::vector<MacroStep>> root, std::optional<Uuid> macro, bool readOnly,
              QWidget* parent) {
    StepListContext context;
    context.pane.emplace(pane);
    context.root = std::move(root);
    context.macro = macro;
    context.readOnly = readOnly;
    // The default slot stands for the root list itself, not one nested in a step.
    auto* view = new StepListView(std::move(context), StepSlot{}, parent);
    // A read-only list takes no input at all: no edit, drag or trial.
    if (readOnly) view->setEnabled(false);
    return view;
}

QWidget* shelf(MacroModel& model, bool enabled, QWidget* parent) { return new StepShelf(model, enabled, parent); }

void setShelfEnabled(QWidget* shelf, bool enabled) {
    // The cast yields null for a null pointer or another kind of widget, and an unchanged state is
    // skipped.
    if (auto* s = dynamic_cast<StepShelf*>(shelf); s && s->shelfEnabled() != enabled) s->setShelfEnabled(enabled);
}

} // namespace varnok::StepSlots
