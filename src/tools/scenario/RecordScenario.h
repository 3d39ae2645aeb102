#pragma once
// A recording on the simulated desktop: the recorder starts (the permissions given), the script
// plays, the recorder stops and its steps come out one a line: text "…", key COMBO (the text form
// KeyCombo::parse reads), wait N, openApp BUNDLE-ID.

#include "macro/Macro.h"

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::scenario {

struct RecordScenario {
    std::string script;
    bool refuseTap = false;

    // 0, or 1 with the failure message when the tap was refused.
    int run(std::ostream& out, std::ostream& err) const;
    // One line a step.
    static std::string line(const MacroStep& step);
    // "cmd+shift+s": modifiers in the order cmd, shift, opt, ctrl.
    static std::string comboText(const KeyCombo& combo);
};

} // namespace varnok::scenario
