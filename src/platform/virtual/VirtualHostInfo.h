/*
 * Answers questions about the machine from fixed strings and settable fields, so results don't
 * depend on the computer that runs the program.
 */
#pragma once

#include "platform/HostInfo.h"

namespace varnok::platform {

class VirtualHostInfo final : public HostInfo {
public:
    std::string machineName() const override { return name_; }
    void setMachineName(std::string name) { name_ = std::move(name); }
    std::optional<double> secondsSinceStart() const override { return sinceStart; }

    // Empty until set, so secondsSinceStart reports no value by default; it isn't derived from
    // boot, and the two must be set separately to agree.
    std::optional<double> sinceStart;
    double bootTime() const override { return boot; }
    double boot = 0;

    std::string systemName() const override { return "macOS"; }
    SystemVersion systemVersion() const override { return version; }
    std::string modelLabel() const override { return "Mac"; }
    std::optional<std::string> model() const override { return modelName; }
    SystemVersion version{14, 5, 0};
    // Clearing it makes model() report none.
    std::optional<std::string> modelName = "Mac14,2";

private:
    std::string name_ = "Mac-Test";
};

} // namespace varnok::platform
