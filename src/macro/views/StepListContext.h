#pragma once
// What every level of a macro's step lists shares: the page's services, the macro's whole top-level list
// (every edit is one write of it), the macro shown (trials, the callMacro choices) and whether the
// lists only show.

#include "app/PaneServices.h"
#include "look/Binding.h"
#include "macro/Macro.h"

#include <optional>
#include <vector>

namespace varnok {

class MacroModel;
struct StepEditorServices;

struct StepListContext {
    // None: the lists show the steps alone, with no key recorder, trial, run state or menu editor.
    std::optional<PaneServices> pane;
    Binding<std::vector<MacroStep>> root;
    // The macro the editor shows; none for a draft.
    std::optional<Uuid> macro;
    bool readOnly = false;
    // None: the installed ones.
    const StepEditorServices* services = nullptr;

    const StepEditorServices& editorServices() const;
    // The macros' slice of the page's services; null without them.
    MacroModel* model() const;
};

} // namespace varnok
