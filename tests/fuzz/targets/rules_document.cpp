// The rules document in both its forms (targets as objects, and the older flat form).

#include "RoundTrip.h"
#include "remap/RemapRule.h"

VARNOK_FUZZ_TARGET(rules_document) {
    using namespace varnok;
    const auto rules = fuzz::readAndRoundTrip<std::vector<RemapRule>>(
        input, [](std::string_view text) { return decodeRulesDocument(text); });
    if (rules)
        for (const RemapRule& r : *rules) (void)r.sentence();
}
