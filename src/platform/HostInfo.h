#pragma once
// This machine as the user knows it.

#include <optional>
#include <string>

namespace varnok::platform {

struct SystemVersion {
    int major = 0;
    int minor = 0;
    int patch = 0;
    bool operator==(const SystemVersion&) const = default;
};

class HostInfo {
public:
    virtual ~HostInfo() = default;
    // The user-visible name of this computer; "" when the system gives none.
    virtual std::string machineName() const = 0;
    // How long this process has run, from its start as the system records it; none when unknown.
    virtual std::optional<double> secondsSinceStart() const = 0;
    // When the machine last booted, in whole seconds since 1970; 0 when unknown.
    virtual double bootTime() const { return 0; }
    // The running system by name ("Linux") and version, a missing number 0.
    virtual std::string systemName() const = 0;
    virtual SystemVersion systemVersion() const = 0;
    // What the machine's model is called here ("PC"), and the model as the system reports it; none
    // when it reports none.
    virtual std::string modelLabel() const = 0;
    virtual std::optional<std::string> model() const = 0;
};

} // namespace varnok::platform
