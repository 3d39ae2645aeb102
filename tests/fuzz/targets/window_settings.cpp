// The window-snapping settings file.

#include "RoundTrip.h"
#include "window/WindowSettings.h"

// Puts the input through the shared round-trip helper with WindowSettings::decode.
VARNOK_FUZZ_TARGET(window_settings) {
    using namespace varnok;
    (void)fuzz::readAndRoundTrip<WindowSettings>(input, &WindowSettings::decode);
}
