// A scenario script played over compact rules ("rules\0script"), with its timed transcript.

#include "FuzzTarget.h"
#include "Parts.h"
#include "tools/scenario/RuleShorthand.h"
#include "tools/scenario/ScenarioRunner.h"
#include "tools/scenario/Script.h"

#include <cmath>

VARNOK_FUZZ_TARGET(scenario_script) {
    using namespace varnok;
    using namespace varnok::scenario;
    // Long scripts only make each run slower, not different.
    if (input.size() > 4096) return;
    const auto p = fuzz::parts(input, 2);
    std::vector<RemapRule> rules;
    try {
        if (p.size() > 1) rules = ScenarioRunner::compactRules(p[0]);
        const std::string& script = p.back();
        const std::vector<Step> steps = parseScript(script);
        FUZZ_CHECK(parseScript(script) == steps);
        ScenarioRunner runner(std::move(rules));
        const ScenarioResult result = runner.run(script);
        for (double t : result.times) FUZZ_CHECK(std::isfinite(t) && t >= 0);
        (void)result.timedText();
    } catch (const RuleError&) {
    } catch (const ScriptError&) {
    }
}
