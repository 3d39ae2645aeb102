#pragma once

#include "platform/HostInfo.h"

namespace varnok::platform {

// The host name the system reports.
class DesktopHostInfo final : public HostInfo {
public:
    std::string machineName() const override;
    // From /proc: the kernel counts a start in clock ticks (10 ms on most systems).
    std::optional<double> secondsSinceStart() const override;
    // The "btime" line of /proc/stat.
    double bootTime() const override;
    static double bootTimeIn(const std::string& procStat);
};

} // namespace varnok::platform
