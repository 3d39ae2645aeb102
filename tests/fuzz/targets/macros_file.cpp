// "macros.json": whatever reads writes back as itself, and every step and trigger describes itself
// and answers its checks without failing. The text form of keys reads any text.

#include "RoundTrip.h"
#include "macro/Macro.h"
#include "macro/MacrosFile.h"

VARNOK_FUZZ_TARGET(macros_file) {
    using namespace varnok;
    (void)KeyCombo::parse(input);
    auto macros = fuzz::readAndRoundTrip<std::vector<Macro>>(input, [](std::string_view text) { return decodeMacros(text); });
    if (!macros) return;
    for (const Macro& m : *macros) {
        (void)m.count();
        (void)m.offHere("MAC");
        for (const auto& top : m.steps)
            for (const MacroStep* s : top.all()) {
                (void)s->summary();
                (void)s->isValid();
            }
        for (const MacroTrigger& t : m.triggers) {
            (void)t.summary();
            (void)t.applies("MAC");
            (void)t.matches(1767571200, "UTC");
        }
    }
}
