#pragma once

#include "platform/HostInfo.h"

namespace varnok::platform {

class VirtualHostInfo final : public HostInfo {
public:
    std::string machineName() const override { return name_; }
    void setMachineName(std::string name) { name_ = std::move(name); }
    std::optional<double> secondsSinceStart() const override { return sinceStart; }

    std::optional<double> sinceStart;
    double bootTime() const override { return boot; }
    double boot = 0;

private:
    std::string name_ = "Mac-Test";
};

} // namespace varnok::platform
