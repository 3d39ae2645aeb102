// The rules document in both its forms (targets as objects, and the older flat form).

#include "RoundTrip.h"
#include "remap/RemapRule.h"

VARNOK_FUZZ_TARGET(rules_document) {
    using namespace varnok;
    std::vector<RemapRule> rules;
    try {
        rules = decodeRulesDocument(input);
    } catch (const JsonError&) {
        return;
    }
    fuzz::checkRoundTrip(rules);
    for (const RemapRule& r : rules) (void)r.sentence();
}
