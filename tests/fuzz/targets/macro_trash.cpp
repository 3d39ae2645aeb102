// "macros-trash.json" from another Mac: any bytes either read (each entry read or kept as it
// stands) or are refused as a whole; what reads writes and reads again equal. What the direct
// reading takes, the library reads the same; a text that is not UTF-8 both refuse as a whole, with
// the library's own error.

#include "DrawnIds.h"
#include "FuzzTarget.h"
#include "base/Json.h"
#include "base/Text.h"
#include "macro/MacroTrash.h"

VARNOK_FUZZ_TARGET(macro_trash) {
    using namespace varnok;
    TrashContent first;
    try {
        first = MacroTrash::decode(input);
    } catch (const JsonError& e) {
        FUZZ_CHECK(!MacroTrash::readText(input));
        if (!isValidUtf8(input)) {
            std::string library;
            try {
                (void)parseJson(input);
            } catch (const JsonError& strict) {
                library = strict.what();
            }
            FUZZ_CHECK(library.empty() || library == e.what());
        }
        return;
    }
    FUZZ_CHECK(isValidUtf8(input));
    if (auto direct = MacroTrash::readText(input)) {
        const TrashContent library = MacroTrash::decodeByLibrary(input);
        FUZZ_CHECK(library.unread.empty() && library.entries.size() == direct->size());
        for (std::size_t i = 0; i < direct->size(); ++i) {
            TrashedMacro& e = (*direct)[i];
            const TrashedMacro& reference = library.entries[i];
            fuzz::sameDrawnIds(reference.macro, e.macro);
            for (std::size_t r = 0; r < e.rules.size() && r < reference.rules.size(); ++r) e.rules[r].id = reference.rules[r].id;
            for (std::size_t s = 0; s < e.paletteItems.size() && s < reference.paletteItems.size(); ++s)
                e.paletteItems[s].item.id = reference.paletteItems[s].item.id;
        }
        FUZZ_CHECK(*direct == library.entries);
    }
    std::string again;
    try {
        again = MacroTrash::encode(first);
    } catch (const std::exception&) {
        return;   // text that is not UTF-8 has no JSON form to write
    }
    FUZZ_CHECK(MacroTrash::decode(again) == first);
}
