// The boot time read from /proc/stat: any text gives 0 or a positive whole number of seconds.

#include "FuzzTarget.h"
#include "platform/linux/DesktopHostInfo.h"

#include <cmath>

VARNOK_FUZZ_TARGET(boot_time) {
    const double boot = varnok::platform::DesktopHostInfo::bootTimeIn(std::string(input));
    FUZZ_CHECK(boot >= 0);
    FUZZ_CHECK(std::floor(boot) == boot);
}
