// Key combinations: their stored form and the texts shown for them, and the recorder's
// conversion from an event's code and flags.

#include "RoundTrip.h"
#include "settings/KeyCombo.h"

#include <cstring>

VARNOK_FUZZ_TARGET(key_combo) {
    using namespace varnok;
    if (input.size() >= 10) {
        std::uint16_t code = 0;
        std::uint64_t flags = 0;
        std::memcpy(&code, input.data(), sizeof code);
        std::memcpy(&flags, input.data() + 2, sizeof flags);
        const KeyCombo recorded = KeyCombo::fromEvent(code, flags);
        (void)recorded.text();
        fuzz::checkRoundTrip(recorded);
    }
    std::vector<KeyCombo> combos;
    try {
        combos = decodeJson<std::vector<KeyCombo>>(input);
    } catch (const JsonError&) {
        return;
    }
    for (const KeyCombo& k : combos) {
        (void)k.text();
        (void)k.modifierText();
    }
    fuzz::checkRoundTrip(combos);
}
