#pragma once
// The sample macro library the screen snapshots show under VARNOK_SAMPLE=demo: two groups and an
// ungrouped macro, one run by a key, one switched off on this Mac, a draft with a problem and a
// trashed macro. Nothing of it is ever written.

#include "macro/Macro.h"
#include "macro/MacroCheck.h"
#include "remap/RemapRule.h"

#include <string>
#include <vector>

namespace varnok::MacroSamples {

struct Library {
    std::vector<Macro> macros;
    std::vector<RemapRule> rules;        // the keys that run them
    std::vector<MacroDraft> drafts;
    std::vector<Macro> trashed;
};

// machine: this Mac's name, on which one macro is switched off.
Library demo(const std::string& machine);

} // namespace varnok::MacroSamples
