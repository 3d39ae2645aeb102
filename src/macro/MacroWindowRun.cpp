/*
 * Carries out the window step on the application or window in front. run reads the mode, deals
 * first with the two modes that concern a whole application, and then fetches the front window for
 * the others. Reads and writes go through the MacroWindowOp passed in, and nothing is kept between
 * calls.
 */
#include "macro/MacroWindowRun.h"

#include "base/L10n.h"
#include "macro/MacroKinds.h"

#include <algorithm>

namespace varnok::MacroWindowRun {

using platform::AXElement;
namespace AXName = platform::AXName;

void arrangeAll(const MacroWindowOp& ops) {
    const auto front = ops.workspace().frontmostApplication();
    if (!front) return;
    const auto screens = ops.screens();
    if (screens.empty()) return;
    platform::AXWindows& ax = ops.ax();
    const auto windows = ax.get<std::vector<AXElement>>(ax.application(front->pid), AXName::windows);
    if (!windows) throw MacroStepError(L("前にあるアプリのウインドウを読めませんでした"));
    std::vector<AXElement> kept;
    for (AXElement w : *windows) {
        // A window whose minimised state cannot be read is kept, while one whose subrole cannot be
        // read is left out by the next test.
        if (ax.get<bool>(w, AXName::minimized).value_or(false)) continue;
        if (ax.get<std::string>(w, AXName::subrole) != AXName::standardWindow) continue;
        kept.push_back(w);
    }
    // Cells and windows are paired by index, so the grid has to hold at least as many cells as
    // there are windows kept.
    const auto cells = MacroWindowOp::grid(static_cast<int>(kept.size()), screens.front());
    for (std::size_t i = 0; i < kept.size(); ++i) ops.setFrame(kept[i], cells[i]);
}

void run(const MacroWindowOp& ops, const MacroStep& step, const std::string& ownBundleID) {
    // A mode text that names none moves the window to the next screen.
    const WindowOpMode mode = caseNamed<WindowOpMode>(step.mode).value_or(WindowOpMode::nextScreen);
    if (mode == WindowOpMode::hideApp) {
        const auto front = ops.workspace().frontmostApplication();
        if (!front || front->bundleID == ownBundleID) return;
        ops.workspace().hide(front->pid);
        return;
    }
    if (mode == WindowOpMode::arrangeAll) {
        arrangeAll(ops);
        return;
    }
    const auto window = ops.frontWindow();
    if (!window) throw MacroStepError(L("前にあるウインドウが見つかりませんでした"));
    platform::AXWindows& ax = ops.ax();
    switch (mode) {
    case WindowOpMode::size:
        // The position stays and the size has a floor: a step asking for 100 by 400 gives 200 by
        // 400.
        if (const auto f = ops.frame(*window))
            ops.setFrame(*window, {f->x, f->y, std::max<double>(step.dx, minWidth), std::max<double>(step.dy, minHeight)});
        break;
    case WindowOpMode::minimize: ax.setAttribute(*window, AXName::minimized, true); break;
    case WindowOpMode::close: {
        const auto button = ax.get<AXElement>(*window, AXName::closeButton);
        if (!button || !*button) throw MacroStepError(L("このウインドウには閉じるボタンがありません"));
        ax.perform(*button, AXName::press);
        break;
    }
    // Stands for nextScreen, as the modes not listed above have already returned.
    default:
        if (const auto f = ops.frame(*window))
            if (const auto to = MacroWindowOp::nextScreenFrame(*f, ops.screens())) ops.setFrame(*window, *to);
        break;
    }
}

} // namespace varnok::MacroWindowRun
