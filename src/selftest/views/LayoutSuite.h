#pragma once
// The "layout" area: every feature pane, the feature sidebar and the whole window content measured
// at the main window's smallest size, with two positive controls that show the measure can fail;
// then the rule editor's in-place key capture, the macro list's width range, the View menu's item
// that folds the sidebar, the settings backup's round trip and pruning, the macro list's names and
// the modifier combinations. The one suite with widgets: it builds the real panes over the core's
// model, one at a time, each deleted as soon as it is measured, and shows none of them.

#include <QSize>

class QWidget;

namespace varnok::SelfTest {

class Runner;

// The size the widget needs under a proposal: the width of its minimum size hint; the height it
// asks for at the proposal's width where its height follows its width, else its minimum size
// hint's.
QSize fittingSize(QWidget& widget, QSize proposal);

void layoutTests(Runner& runner);

// Puts the area into the runner's table, after the suites without widgets are in it.
void installLayout(Runner& runner);

} // namespace varnok::SelfTest
