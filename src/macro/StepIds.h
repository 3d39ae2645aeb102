#pragma once
// A step id stands for one step of its macro's tree: edits find their step by it. A list that came
// from outside (a hand-edited file, the cache, a draft) may repeat one; every later occurrence gets
// a fresh id, the first keeps its own.

#include "macro/Macro.h"

#include <vector>

namespace varnok::StepIds {

// True when some step got a fresh id.
bool renewRepeats(std::vector<MacroStep>& tree);
bool renewRepeats(Macro& macro);
bool renewRepeats(std::vector<Macro>& macros);

} // namespace varnok::StepIds
