#pragma once
// What a step's fields ask of the card that holds them: the step as shown and as stored, one write
// of a change, the lists' shared context and a nested list of one of the step's branches. The
// fields know no card, and the card no field's control.

#include "macro/Macro.h"

#include <functional>

class QWidget;

namespace varnok {

class StepListView;
struct StepListContext;

class StepFieldsHost {
public:
    virtual const MacroStep& shown() const = 0;
    virtual MacroStep step() const = 0;
    virtual void edit(const std::function<void(MacroStep&)>& change) = 0;
    virtual const StepListContext& context() const = 0;
    // The list of the step's branch `branch`, made in parent.
    virtual StepListView* makeBranch(int branch, QWidget* parent) = 0;

protected:
    ~StepFieldsHost() = default;
};

} // namespace varnok
