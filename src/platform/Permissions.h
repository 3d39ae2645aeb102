#pragma once
// The privacy permissions the program asks for.

namespace varnok::platform {

enum class Permission { accessibility, screenRecording, automation, inputMonitoring };

class Permissions {
public:
    virtual ~Permissions() = default;
    virtual bool granted(Permission permission) const = 0;
    // Asks the system to show its prompt for the permission (where it has one).
    virtual void request(Permission permission) = 0;
    bool accessibilityTrusted() const { return granted(Permission::accessibility); }
};

} // namespace varnok::platform
