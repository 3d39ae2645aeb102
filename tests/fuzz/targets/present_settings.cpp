// The presentation tools' settings file.

#include "RoundTrip.h"
#include "present/PresentSettings.h"

VARNOK_FUZZ_TARGET(present_settings) {
    using namespace varnok;
    (void)fuzz::readAndRoundTrip<PresentSettings>(input, &PresentSettings::decode);
}
