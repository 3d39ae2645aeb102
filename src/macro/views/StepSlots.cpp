#include "macro/views/StepSlots.h"

#include "base/L10n.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"

#include <QVBoxLayout>

namespace varnok::StepSlots {

// Plain stand-ins until the step editors are part of the build.
QWidget* list(AppModel&, Binding<std::vector<MacroStep>> root, std::optional<Uuid>, bool readOnly, QWidget* parent) {
    auto* w = new ThemeLabel(L("手順 %@つ", std::to_string(root.get().size())), UIType::note(), Theme::sub, parent);
    w->setEnabled(!readOnly);
    w->setObjectName("stepListSlot");
    return w;
}

QWidget* shelf(AppModel&, bool enabled, QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName("stepShelfSlot");
    w->setFixedWidth(210);
    w->setEnabled(enabled);
    return w;
}

void setShelfEnabled(QWidget* shelf, bool enabled) {
    if (shelf) shelf->setEnabled(enabled);
}

} // namespace varnok::StepSlots
