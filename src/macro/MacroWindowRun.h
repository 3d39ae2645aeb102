#pragma once
// The window step: the front window to the next screen, a size, every window of the front
// application in a grid, minimised, closed, or the front application hidden. Failures are
// MacroStepErrors; a frame that cannot be read, one screen, and refused writes do nothing.

#include "macro/Macro.h"
#include "window/MacroWindowOp.h"

#include <string>

namespace varnok {

namespace MacroWindowRun {

inline constexpr double minWidth = 200;
inline constexpr double minHeight = 150;

void run(const MacroWindowOp& ops, const MacroStep& step, const std::string& ownBundleID);
// The front application's standard windows that are not minimised, in a grid with gap 8 over the
// first screen's visible area.
void arrangeAll(const MacroWindowOp& ops);

} // namespace MacroWindowRun
} // namespace varnok
