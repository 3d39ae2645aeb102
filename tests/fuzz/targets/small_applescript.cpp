// The simulated desktop's small AppleScript: any source ends, as output or as an error line, and a
// value quoted for AppleScript always reads back as itself.

#include "FuzzTarget.h"
#include "macro/MacroVars.h"
#include "platform/virtual/VirtualAppleScript.h"

VARNOK_FUZZ_TARGET(small_applescript) {
    using namespace varnok;
    const platform::ScriptEnd end = platform::runSmallAppleScript(input);
    FUZZ_CHECK(end.available);
    FUZZ_CHECK(end.ok == (end.status == 0));
    FUZZ_CHECK(end.ok ? end.errorLine.empty() : !end.errorLine.empty());
    const platform::ScriptEnd quoted = platform::runSmallAppleScript("return " + MacroVars::asQuote(input));
    FUZZ_CHECK(quoted.ok && quoted.output == std::string(input) + "\n");
}
