#pragma once
// What every level of a macro's step lists shares: the model, the macro's whole top-level list
// (every edit is one write of it), the macro shown (trials, the callMacro choices) and whether the
// lists only show.

#include "look/Binding.h"
#include "macro/Macro.h"

#include <optional>
#include <vector>

namespace varnok {

class AppModel;
struct StepEditorServices;

struct StepListContext {
    AppModel* model = nullptr;
    Binding<std::vector<MacroStep>> root;
    // The macro the editor shows; none for a draft.
    std::optional<Uuid> macro;
    bool readOnly = false;
    // None: the installed ones.
    const StepEditorServices* services = nullptr;

    const StepEditorServices& editorServices() const;
};

} // namespace varnok
