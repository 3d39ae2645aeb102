// The presentation tools' settings file.

#include "RoundTrip.h"
#include "present/PresentSettings.h"

VARNOK_FUZZ_TARGET(present_settings) {
    using namespace varnok;
    PresentSettings settings;
    try {
        settings = PresentSettings::decode(input);
    } catch (const JsonError&) {
        return;
    }
    fuzz::checkRoundTrip(settings);
}
