#include "selftest/suites/Suites.h"

#include "selftest/Runner.h"
#include "selftest/suites/AppleScriptSuite.h"
#include "selftest/suites/ClipboardSuite.h"
#include "selftest/suites/FlowSuite.h"
#include "selftest/suites/MenuSuite.h"
#include "selftest/suites/PlaceSuite.h"
#include "selftest/suites/PresentSuite.h"
#include "selftest/suites/Stage6Suite.h"
#include "selftest/suites/StepOptionSuite.h"
#include "selftest/suites/StepRunSuite.h"
#include "selftest/suites/TrashSuite.h"
#include "selftest/suites/VarSuite.h"
#include "selftest/suites/WindowGeometrySuite.h"
#include "selftest/suites/WindowLiveSuite.h"

#include <functional>
#include <string_view>
#include <utility>

namespace varnok::SelfTest {

namespace {

// Parameters by value: the frame keeps them whatever becomes of the table's entry.
Task<void> runPlain(Runner& runner, std::function<void(Runner&)> suite) {
    suite(runner);
    co_return;
}

// An area of checks that wait for nothing; the runner traces it under its id.
void addPlain(Runner& runner, std::string_view id, std::function<void(Runner&)> suite) {
    runner.setArea(id, [&runner, suite = std::move(suite)] { return runPlain(runner, suite); });
}

// The geometry by calculation, then the live checks on a test window.
Task<void> windowArea(Runner& runner) {
    windowGeometryTests(runner);
    co_await windowRealTests(runner);
}

// An area whose checks wait; the frame holds the runner only.
void addWaiting(Runner& runner, std::string_view id, Task<void> (*suite)(Runner&)) {
    runner.setArea(id, [&runner, suite] { return suite(runner); });
}

} // namespace

void installSuites(Runner& runner) {
    if (!runner.core) return;
    addPlain(runner, "conflict", conflictTests);
    addPlain(runner, "km", kmImportTests);
    addPlain(runner, "heading", headingTests);
    addPlain(runner, "group", [](Runner& r) {
        groupTests(r);
        swapTests(r);
    });
    addPlain(runner, "palette", paletteTests);
    addPlain(runner, "macro", macroTests);
    addPlain(runner, "settings", settingsTests);
    addPlain(runner, "ai", macroAITests);
    addPlain(runner, "claude", claudeTests);
    addPlain(runner, "draft", settingDraftTests);
    addPlain(runner, "place", [](Runner& r) { localFolderTests(r); });
    addPlain(runner, "stepoption", stepOptionTests);
    addPlain(runner, "trash", [](Runner& r) { macroTrashTests(r); });
    addPlain(runner, "stage6", [](Runner& r) { stage6Tests(r); });
    addWaiting(runner, "applescript", [](Runner& r) { return appleScriptTests(r); });
    addWaiting(runner, "flow", [](Runner& r) { return flowTests(r); });
    runner.setArea("steprun", [&runner] { return stepRunTests(runner); });
    runner.setArea("var", [&runner] { return varTests(runner); });
    runner.setArea("menu", [&runner] { return menuTests(runner); });
    addPlain(runner, "clipboard", [](Runner& r) { clipboardTests(r); });
    runner.setArea("window", [&runner] { return windowArea(runner); });
    runner.setArea("present", [&runner] { return presentTests(runner); });
}

} // namespace varnok::SelfTest
