// The scenario tool's compact rules, one per line: whatever reads is a rule the rules file can hold.

#include "RoundTrip.h"
#include "tools/scenario/RuleShorthand.h"
#include "tools/scenario/ScenarioRunner.h"

VARNOK_FUZZ_TARGET(compact_rules) {
    using namespace varnok;
    std::vector<RemapRule> rules;
    try {
        rules = scenario::ScenarioRunner::compactRules(input);
    } catch (const scenario::RuleError&) {
        return;
    }
    fuzz::checkRoundTrip(rules);
    for (const RemapRule& r : rules) (void)r.sentence();
}
