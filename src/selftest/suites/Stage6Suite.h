#pragma once
// The "stage6" area: the built-in check lists of the macro history, the library and the trigger
// fixes, and the review fixes' own list, each one report line: passed when it has results and none
// failed, the failures joined into its detail.

#include "checks/SelfTest.h"

#include <string>
#include <vector>

namespace varnok::SelfTest {

class Runner;

struct CheckGroup {
    std::string name;
    Results results;
};

// "6段目: <name>（n項目）"; an empty list fails without a detail, failures read "name: detail"
// joined by " / ".
Result groupLine(const CheckGroup& group);

// The recorder's ⌘Tab, the steps pasteboard's two rules and a duplicate's fresh trigger ids.
Results reviewFixResults();

void stage6Tests(Runner& runner, const std::vector<CheckGroup>& groups);
// The four lists, all gathered before the first line: the history's, the library's (for the
// runner's machine), the trigger fixes' and the review fixes'.
void stage6Tests(Runner& runner);

} // namespace varnok::SelfTest
