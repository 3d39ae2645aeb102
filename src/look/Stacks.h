#pragma once
// Layouts without margins of their own, for the parts of a box whose padding is its container's.

#include <QBoxLayout>

namespace varnok {

// A column of the owner's parts with the given spacing.
QVBoxLayout* makeColumn(QWidget* owner, int spacing);
// One of several bodies that take turns in the same place: a widget holding a column of the given
// spacing, which keeps its room while hidden so that the box keeps the tallest body's size.
QWidget* keptColumn(QWidget* parent, QVBoxLayout*& column, int spacing);
// A line of parts, to be nested in another layout.
QHBoxLayout* makeLine(int spacing);

} // namespace varnok
