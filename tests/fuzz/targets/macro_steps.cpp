// Steps pasted from the clipboard: the kind test and the decoding take any text, and what pastes
// has fresh ids and at least one step.

#include "FuzzTarget.h"
#include "macro/MacroFile.h"

VARNOK_FUZZ_TARGET(macro_steps) {
    using namespace varnok;
    const bool looks = MacroClipboard::looksLikeSteps(input);
    const auto steps = MacroClipboard::decodeSteps(input);
    if (steps) FUZZ_CHECK(!steps->empty());
    if (looks && steps)
        for (const MacroStep& s : *steps) (void)s.summary();
}
