/*
 * Reads the menus of the running Finder and records whether a path through them can be followed
 * and an invented title is refused. The overload that takes only the runner fetches the workspace
 * and the accessibility windows from the core and passes them to the other. That one finds
 * Finder's process id first, then asks whether this desktop can see the process at all, and only
 * then awaits the reading.
 */
#include "selftest/suites/MenuSuite.h"

#include "base/Text.h"
#include "platform/Workspace.h"
#include "checks/SelfTest.h"
#include "app/Core.h"
#include "selftest/Runner.h"
#include "selftest/suites/Detail.h"
#include "selftest/suites/SuiteHelpers.h"

#include <algorithm>
#include <optional>
#include <string>

namespace varnok::SelfTest {

Task<void> menuTests(Runner& runner, platform::Workspace& workspace, platform::AXWindows& ax) {
    std::optional<std::int32_t> pid;
    for (const platform::RunningApp& app : workspace.runningApplications())
        if (app.bundleID == "com.apple.finder") {
            pid = app.pid;
            break;
        }
    // No Finder is a failure, whereas a desktop that cannot show its menus is recorded below as
    // not applicable.
    if (!pid) {
        runner.record("メニュー: Finder のメニューを読む", false, "Finder が動いていません");
        co_return;
    }
    // A desktop whose windows are the window manager's knows no other application's menus.
    if (const auto known = ax.runningProcesses(); std::find(known.begin(), known.end(), *pid) == known.end()) {
        runner.notApplicable("メニュー: このデスクトップではほかのアプリのメニューを読めないので、確かめません");
        co_return;
    }
    const MenuReading r = co_await readMenus(runner.scheduler(), ax, *pid);
    const std::string count = std::to_string(r.topLevel);
    runner.record("メニュー: Finder のメニューを読み（" + count + "個）、「" + joined(r.path, " / ") +
                      "」をたどれる。ない名前はたどれない",
                  r.impossibleThrew && r.found && r.topLevel > 3,
                  "メニュー " + count + "個 道すじ " + arrayText(r.path) + " たどれた " + boolText(r.found) +
                      " ない名前を拾わない " + boolText(r.impossibleThrew));
}

Task<void> menuTests(Runner& runner) {
    const platform::Platform* p = runner.core ? &runner.core->platform() : nullptr;
    // Either missing service ends here, so the references made below are never taken from null.
    if (!p || !p->workspace || !p->axWindows) {
        runner.record("メニュー: Finder のメニューを読む", false, "Finder が動いていません");
        co_return;
    }
    co_await menuTests(runner, *p->workspace, *p->axWindows);
}

} // namespace varnok::SelfTest
