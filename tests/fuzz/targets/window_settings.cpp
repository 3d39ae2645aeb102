// The window-snapping settings file.

#include "RoundTrip.h"
#include "window/WindowSettings.h"

VARNOK_FUZZ_TARGET(window_settings) {
    using namespace varnok;
    WindowSettings settings;
    try {
        settings = WindowSettings::decode(input);
    } catch (const JsonError&) {
        return;
    }
    fuzz::checkRoundTrip(settings);
}
