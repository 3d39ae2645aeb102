#pragma once
// Layouts without margins of their own, for the parts of a box whose padding is its container's.

#include <QBoxLayout>

namespace varnok {

// A column of the owner's parts with the given spacing.
QVBoxLayout* makeColumn(QWidget* owner, int spacing);
// A line of parts, to be nested in another layout.
QHBoxLayout* makeLine(int spacing);

} // namespace varnok
