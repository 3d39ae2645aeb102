// The rules document in both its forms (targets as objects, and the older flat form). The direct
// reader agrees with the JSON library's reading, the direct compact writer with its dump.

#include "RoundTrip.h"
#include "remap/RemapRule.h"
#include "remap/RulesText.h"

namespace varnok {
namespace {

// Ids drawn for values read without one differ from reading to reading, stored ones never: where the
// two library readings a and again differ, b takes a's.
void sameDrawnStepIds(const RemapTarget& a, const RemapTarget& again, RemapTarget& b) {
    for (std::size_t i = 0; i < a.steps.size() && i < again.steps.size() && i < b.steps.size(); ++i)
        if (a.steps[i].id != again.steps[i].id) b.steps[i].id = a.steps[i].id;
}

void checkDirectRules(std::string_view input) {
    const auto direct = readRulesText(input);
    if (!direct) return;
    // What the direct reader takes, the library reads the same; a library error here is a fault.
    std::vector<RemapRule> reference, again;
    try {
        reference = readJson<std::vector<RemapRule>>(parseJson(input));
        again = readJson<std::vector<RemapRule>>(parseJson(input));
    } catch (const JsonError&) {
        fuzz::fail("the library refuses what the direct reader takes", __FILE__, __LINE__);
        return;
    }
    std::vector<RemapRule> same = *direct;
    for (std::size_t i = 0; i < reference.size() && i < same.size(); ++i) {
        if (reference[i].id != again[i].id) same[i].id = reference[i].id;
        sameDrawnStepIds(reference[i].target, again[i].target, same[i].target);
        sameDrawnStepIds(reference[i].holdTarget, again[i].holdTarget, same[i].holdTarget);
    }
    FUZZ_CHECK(same == reference);
}

void checkCompactText(const std::vector<RemapRule>& rules) {
    const auto direct = rulesCompactText(rules);
    std::optional<std::string> library;
    try {
        library = writeJson(rules).dump();
    } catch (const std::exception&) {
    }
    FUZZ_CHECK(direct == library);
}

} // namespace
} // namespace varnok

VARNOK_FUZZ_TARGET(rules_document) {
    using namespace varnok;
    varnok::checkDirectRules(input);
    const auto rules = fuzz::readAndRoundTrip<std::vector<RemapRule>>(
        input, [](std::string_view text) { return decodeRulesText(text); });
    if (rules) {
        varnok::checkCompactText(*rules);
        for (const RemapRule& r : *rules) (void)r.sentence();
    }
}
