// A ".varnokmacro" file from someone else: whatever decodes encodes and decodes again to the same
// macro but for its ids; anything else is the one readable failure.

#include "FuzzTarget.h"
#include "macro/MacroFile.h"
#include "macro/MacroVars.h"

namespace {
// The macro with every id cleared, so that two renewed readings compare.
varnok::Macro idless(varnok::Macro m) {
    m.id = varnok::Uuid{};
    std::function<void(std::vector<varnok::MacroStep>&)> clear = [&](std::vector<varnok::MacroStep>& list) {
        for (auto& s : list) {
            s.id = varnok::Uuid{};
            clear(s.then);
            clear(s.otherwise);
        }
    };
    clear(m.steps);
    for (auto& t : m.triggers) t.id = varnok::Uuid{};
    return m;
}
} // namespace

VARNOK_FUZZ_TARGET(macro_file) {
    using namespace varnok;
    Macro first;
    try {
        first = MacroFile::decode(input);
    } catch (const MacroStepError& e) {
        FUZZ_CHECK(e.text() == "マクロのファイルとして読めませんでした");
        return;
    }
    FUZZ_CHECK(!first.kmMacroUID);
    std::string again;
    try {
        again = MacroFile::encode(first, "1.0");
    } catch (const std::exception&) {
        return;   // text that is not UTF-8 has no JSON form to write
    }
    const Macro second = MacroFile::decode(again);
    FUZZ_CHECK(idless(second) == idless(first));
    FUZZ_CHECK(second.id != first.id);
    (void)MacroFile::proposedName(first.name);
}
