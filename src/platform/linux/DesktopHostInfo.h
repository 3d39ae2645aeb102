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
    // The kernel's release: its leading numbers ("6.1.0-18-amd64" gives 6.1.0).
    std::string systemName() const override { return "Linux"; }
    SystemVersion systemVersion() const override;
    static SystemVersion versionOfRelease(const std::string& release);
    // The firmware's product name.
    std::string modelLabel() const override { return "PC"; }
    std::optional<std::string> model() const override;
    static std::optional<std::string> modelOfProductName(const std::string& contents);
};

} // namespace varnok::platform
