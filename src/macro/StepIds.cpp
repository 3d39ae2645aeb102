/*
 * Gives repeated step ids fresh values by walking the tree parent first, then its then branch,
 * then otherwise, with one set of the ids met so far.
 */
#include "macro/StepIds.h"

#include <set>

namespace varnok::StepIds {

namespace {
bool renewIn(std::vector<MacroStep>& list, std::set<Uuid>& seen) {
    bool changed = false;
    for (MacroStep& s : list) {
        if (!seen.insert(s.id).second) {
            do s.id = Uuid::random();
            while (!seen.insert(s.id).second);
            changed = true;
        }
        // The recursive call stands before the ||, or a change already found would skip the nested
        // steps.
        changed = renewIn(s.then, seen) || changed;
        changed = renewIn(s.otherwise, seen) || changed;
    }
    return changed;
}
} // namespace

bool renewRepeats(std::vector<MacroStep>& tree) {
    std::set<Uuid> seen;
    return renewIn(tree, seen);
}

bool renewRepeats(Macro& macro) { return renewRepeats(macro.steps); }

// Each macro starts with an empty set, so an id shared by two macros is no repeat.
bool renewRepeats(std::vector<Macro>& macros) {
    bool changed = false;
    for (Macro& m : macros) changed = renewRepeats(m) || changed;
    return changed;
}

} // namespace varnok::StepIds
