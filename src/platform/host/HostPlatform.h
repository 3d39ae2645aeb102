#pragma once
// The host backend this build was configured with (VARNOK_HOST): `HostPlatform`, the whole Platform
// of a run under Qt, and `HostServices`, the basic services of a run without one.

#if VARNOK_HOST_LINUX
#include "platform/linux/DesktopPlatform.h"
#include "platform/linux/DesktopServices.h"

namespace varnok::platform {
using HostPlatform = DesktopPlatform;
using HostServices = DesktopServices;
} // namespace varnok::platform
#elif VARNOK_HOST_SIMULATED
#include "platform/simulated/SimulatedHost.h"

namespace varnok::platform {
using HostPlatform = SimulatedHost;
using HostServices = SimulatedServices;
} // namespace varnok::platform
#else
#error "no host backend: configure with VARNOK_HOST"
#endif
