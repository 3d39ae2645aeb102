// The run log's lines, the program's URLs and a macro draft's object: whatever they hold, reading
// never fails, a line read writes back as itself and the URL names at most one macro.

#include "FuzzTarget.h"
#include "base/Json.h"
#include "macro/MacroCheck.h"
#include "macro/MacroRunLog.h"
#include "macro/MacroURL.h"

VARNOK_FUZZ_TARGET(macro_records) {
    using namespace varnok;
    if (auto entry = MacroRunEntry::parse(input)) FUZZ_CHECK(MacroRunEntry::parse(entry->line()) == entry);
    (void)MacroRunLog::pruned({std::string(input)}, 30, 1767603600);

    const std::vector<Macro> macros{Macro::make("A社"), Macro::make("Test")};
    if (auto action = MacroURL::parse(input)) {
        (void)MacroURL::find(action->text, macros);
        (void)MacroURL::find(action->text, macros, true);
    }
    try {
        const Json j = parseJson(input);
        if (j.is_object()) {
            const Macro m = readJson<Macro>(j);
            (void)MacroCheck::problems(m, MacroCheck::Machine{});
        }
    } catch (const JsonError&) {
    }
}
