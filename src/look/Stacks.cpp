/*
 * Builds box layouts with zero margins; makeColumn installs its layout on the owner, while the one
 * from makeLine has no parent until the caller nests it.
 */
#include "look/Stacks.h"

#include <QWidget>

namespace varnok {

QVBoxLayout* makeColumn(QWidget* owner, int spacing) {
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

QWidget* keptColumn(QWidget* parent, QVBoxLayout*& column, int spacing) {
    auto* w = new QWidget(parent);
    // The caller gets the column through the reference, but the new widget owns it.
    column = makeColumn(w, spacing);
    QSizePolicy policy = w->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    w->setSizePolicy(policy);
    return w;
}

QHBoxLayout* makeLine(int spacing) {
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(spacing);
    return line;
}

} // namespace varnok
