/*
 * Runs three groups of self-tests while the table is built, then prints each group's heading and
 * results and folds them into one exit code.
 */
#include "tools/scenario/BuiltInChecks.h"

#include "macro/MacroHistory.h"
#include "macro/MacroLibraryTests.h"
#include "macro/TriggerFixTests.h"

#include <utility>
#include <vector>

namespace varnok::scenario {

int printBuiltInChecks(std::ostream& out, std::string_view machine) {
    const std::vector<std::pair<const char*, SelfTest::Results>> groups{
        {MacroHistory::checksTitle, MacroHistory::selfTestResults()},
        {MacroLibraryTests::groupTitle, MacroLibraryTests::results(machine)},
        {TriggerFixTests::groupTitle, TriggerFixTests::selfTestResults()},
    };
    bool all = true;
    for (const auto& [title, results] : groups) {
        out << title << "\n";
        for (const SelfTest::Result& r : results) {
            out << (r.ok ? "OK " : "NG ") << r.title << "\n";
            all = all && r.ok;
        }
        // A group without results counts as failed, so a check list that came back empty cannot
        // pass unnoticed.
        all = all && !results.empty();
    }
    return all ? 0 : 1;
}

} // namespace varnok::scenario
