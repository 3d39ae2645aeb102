#pragma once

#include "platform/HostInfo.h"

namespace varnok::platform {

// The host name the system reports.
class DesktopHostInfo final : public HostInfo {
public:
    std::string machineName() const override;
};

} // namespace varnok::platform
