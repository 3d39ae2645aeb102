#pragma once
// This machine as the user knows it.

#include <optional>
#include <string>

namespace varnok::platform {

class HostInfo {
public:
    virtual ~HostInfo() = default;
    // The user-visible name of this computer; "" when the system gives none.
    virtual std::string machineName() const = 0;
    // How long this process has run, from its start as the system records it; none when unknown.
    virtual std::optional<double> secondsSinceStart() const = 0;
    // When the machine last booted, in whole seconds since 1970; 0 when unknown.
    virtual double bootTime() const { return 0; }
};

} // namespace varnok::platform
