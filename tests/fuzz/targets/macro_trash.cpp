// "macros-trash.json" from another Mac: any bytes either read (each entry read or kept as it
// stands) or are refused as a whole; what reads writes and reads again equal.

#include "FuzzTarget.h"
#include "base/Json.h"
#include "macro/MacroTrash.h"

VARNOK_FUZZ_TARGET(macro_trash) {
    using namespace varnok;
    TrashContent first;
    try {
        first = MacroTrash::decode(input);
    } catch (const JsonError&) {
        return;
    }
    std::string again;
    try {
        again = MacroTrash::encode(first);
    } catch (const std::exception&) {
        return;   // text that is not UTF-8 has no JSON form to write
    }
    FUZZ_CHECK(MacroTrash::decode(again) == first);
}
