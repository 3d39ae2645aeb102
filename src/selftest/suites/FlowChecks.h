#pragma once
// The flow suite's checks, one group per file, each giving its report line.

#include "base/Task.h"
#include "macro/Macro.h"
#include "macro/MacroImage.h"
#include "checks/SelfTest.h"
#include "selftest/suites/FlowSuite.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace varnok {
struct MacroRun;
}

namespace varnok::SelfTest::Flow {

// Check 1.
Result conditions();
// Check 2; steps are the three flow steps it builds, kept for check 5.
Task<Result> flow(const FlowLinks& links, MacroRun& run, std::vector<MacroStep>& steps);
// Checks 3 and 4 in the private folder (none: it could not be made, and both fail).
Task<Result> waiting(const FlowLinks& links, MacroRun& run, const std::optional<std::filesystem::path>& folder);
Task<Result> fileSteps(const FlowLinks& links, MacroRun& run, const std::optional<std::filesystem::path>& folder);
// Checks 5 and 6.
Result storedSteps(const std::vector<MacroStep>& flowSteps);
Result imageSearch(const FlowLinks& links);
// Checks 7 and 11.
Result grid();
Result nextScreen();
// Checks 8, 9 and 10.
Result timeAndMac();
Result foldersAbbrSearch();
Result storedForms();

// The printed form of a match: its place and score, or nil.
std::string matchText(const std::optional<MacroImage::Match>& m);

} // namespace varnok::SelfTest::Flow
