#pragma once
// The inside of a step card: the editor of one step's own fields, one body per kind. Every control
// writes its one field through its host (the card) at once and is set again from the step on each refresh;
// a value equal to the control's own sets nothing, so its own echo and a focused field's cursor
// stay as they are.

#include "macro/Macro.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QBoxLayout;
class QLineEdit;
class QPlainTextEdit;

namespace varnok {

class StepFieldsHost;
class StepListView;
struct StepFieldsBuild;

class StepFields : public QWidget {
public:
    StepFields(StepFieldsHost& host, const MacroStep& step, QWidget* parent = nullptr);
    ~StepFields() override;

    MacroStep::Kind kind() const { return kind_; }
    // The fields' own controls; the host refreshes the nested lists.
    void refresh(const MacroStep& step, const std::vector<MacroStep>& root);
    // The nested lists of a container step, in branch order.
    const std::vector<StepListView*>& branches() const { return branches_; }

private:
    MacroStep::Kind kind_;
    std::vector<StepListView*> branches_;
    std::vector<std::function<void(const MacroStep&, const std::vector<MacroStep>&)>> refreshers_;
    std::unique_ptr<StepFieldsBuild> build_;
    friend struct StepFieldsBuild;
};

} // namespace varnok
