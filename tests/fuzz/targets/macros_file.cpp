// "macros.json": whatever reads writes back as itself, and every step and trigger describes itself
// and answers its checks without failing. The text form of keys reads any text. The direct reader
// and writer agree with the JSON library's reading and writing.

#include "DrawnIds.h"
#include "RoundTrip.h"
#include "macro/Macro.h"
#include "macro/MacrosFile.h"
#include "macro/MacrosText.h"
#include "store/Store.h"

namespace varnok {
namespace {

void checkDirectMacros(std::string_view input) {
    const auto direct = readMacrosText(input);
    if (!direct) return;
    // What the direct reader takes, the library reads the same.
    const auto reference = readJson<std::vector<Macro>>(parseJson(input));
    std::vector<Macro> same = *direct;
    for (std::size_t i = 0; i < reference.size() && i < same.size(); ++i) fuzz::sameDrawnIds(reference[i], same[i]);
    FUZZ_CHECK(same == reference);
}

} // namespace
} // namespace varnok

VARNOK_FUZZ_TARGET(macros_file) {
    using namespace varnok;
    (void)KeyCombo::parse(input);
    varnok::checkDirectMacros(input);
    auto macros = fuzz::readAndRoundTrip<std::vector<Macro>>(input, [](std::string_view text) { return decodeMacros(text); });
    if (!macros) return;
    if (const auto text = macrosText(*macros)) FUZZ_CHECK(*text == Store::encode(encodeMacros(*macros)));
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
