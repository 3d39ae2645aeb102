/*
 * Hands suites the macro engine from the core's macroGate, or null without a core or gate.
 */
#include "selftest/suites/SuiteMacroCenter.h"

#include "app/Core.h"
#include "selftest/Runner.h"

namespace varnok::SelfTest {

MacroCenter* macroCenter(Runner& runner) {
    if (!runner.core) return nullptr;
    const auto& gate = runner.core->featureLinks().macroGate;
    return gate ? gate() : nullptr;
}

} // namespace varnok::SelfTest
