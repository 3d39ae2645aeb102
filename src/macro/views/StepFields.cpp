/*
 * Makes the editor body for one step by matching its kind to a builder method and running that
 * builder. The constructor sets up the column and the build helper, the builder adds controls and
 * their refreshers, and refresh() later runs those refreshers in order. The kind is fixed at
 * construction, so a step that changes kind needs a new StepFields.
 */
#include "macro/views/StepFields.h"

#include "macro/views/StepEditorServices.h"
#include "macro/views/StepFieldsBuild.h"
#include "macro/views/StepFieldsHost.h"
#include "macro/views/StepListContext.h"

#include <QVBoxLayout>

namespace varnok {

using FK = MacroStep::Kind;

namespace {

using Builder = void (StepFieldsBuild::*)();

// Each step kind's builder; the groups' files hold them.
Builder builderOf(FK kind) {
    // There is no default case, so a compiler with switch warnings on can point out a new kind
    // that has no builder.
    switch (kind) {
    case FK::openPages: return &StepFieldsBuild::openPagesFields;
    case FK::openFile: return &StepFieldsBuild::openFileFields;
    case FK::openApp: return &StepFieldsBuild::openAppFields;
    case FK::placeWindow: return &StepFieldsBuild::placeWindowFields;
    case FK::key: return &StepFieldsBuild::keyFields;
    case FK::text: return &StepFieldsBuild::textFields;
    case FK::menu: return &StepFieldsBuild::menuFields;
    case FK::wait: return &StepFieldsBuild::waitFields;
    case FK::ifMac: return &StepFieldsBuild::ifMacFields;
    case FK::setVar: return &StepFieldsBuild::setVarFields;
    case FK::editText: return &StepFieldsBuild::editTextFields;
    case FK::clipboard: return &StepFieldsBuild::clipboardFields;
    case FK::ask: return &StepFieldsBuild::askFields;
    case FK::confirm: return &StepFieldsBuild::confirmFields;
    case FK::notify: return &StepFieldsBuild::notifyFields;
    case FK::callMacro: return &StepFieldsBuild::callMacroFields;
    case FK::shell: return &StepFieldsBuild::shellFields;
    case FK::ifThen: return &StepFieldsBuild::ifThenFields;
    case FK::waitFor: return &StepFieldsBuild::waitForFields;
    case FK::repeatSteps: return &StepFieldsBuild::repeatStepsFields;
    case FK::fileOp: return &StepFieldsBuild::fileOpFields;
    case FK::chromeTab: return &StepFieldsBuild::chromeTabFields;
    case FK::windowOp: return &StepFieldsBuild::windowOpFields;
    case FK::click: return &StepFieldsBuild::clickFields;
    case FK::appleScript: return &StepFieldsBuild::appleScriptFields;
    }
    return nullptr;
}

} // namespace

void StepFieldsBuild::build(const MacroStep& step) {
    // A kind without a builder leaves the column empty.
    if (Builder b = builderOf(step.kind)) (this->*b)();
}

StepFields::StepFields(StepFieldsHost& card, const MacroStep& step, QWidget* parent)
    : QWidget(parent), kind_(step.kind) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // Kept after building, because handlers and refreshers hold the helper's this and use it on
    // later edits.
    build_ = std::make_unique<StepFieldsBuild>(StepFieldsBuild{*this, card, card.context().editorServices(), column});
    // This makes the controls but does not fill them; they show the step's values only after the
    // first refresh().
    build_->build(step);
}

// Defined here because the header only declares StepFieldsBuild, and unique_ptr needs the full
// type to delete it.
StepFields::~StepFields() = default;

void StepFields::refresh(const MacroStep& step, const std::vector<MacroStep>& root) {
    for (auto& r : refreshers_) r(step, root);
}

} // namespace varnok
