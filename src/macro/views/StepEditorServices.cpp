/*
 * Keeps one process-wide set of editor services, which a list's context may replace with its own.
 */
#include "macro/views/StepEditorServices.h"

#include "macro/views/StepListContext.h"

namespace varnok {

namespace {
StepEditorServices& installedServices() {
    static StepEditorServices services;
    return services;
}
} // namespace

const StepEditorServices& StepEditorServices::installed() { return installedServices(); }

// Assigns into the existing object, so references from installed() stay valid and see the new
// services.
void StepEditorServices::install(StepEditorServices services) { installedServices() = std::move(services); }

const StepEditorServices& StepListContext::editorServices() const {
    return services ? *services : StepEditorServices::installed();
}

MacroModel* StepListContext::model() const { return pane ? &pane->macroModel() : nullptr; }

} // namespace varnok
