#pragma once
// Whether the program opens at login, as the general tab switches it. On a Linux desktop this is the
// XDG autostart entry; a start through it carries launchFlag, so the program can tell it from one
// by the user.

#include <string_view>

namespace varnok::platform {

class LoginItem {
public:
    enum class Status { notRegistered, enabled, requiresApproval, notFound };
    static constexpr std::string_view launchFlag = "--login-item";

    virtual ~LoginItem() = default;
    virtual Status status() const = 0;
    // Throws std::exception whose what() is the system's description of the failure.
    virtual void setEnabled(bool on) = 0;
    // The desktop's own page of start-up applications, where there is one.
    virtual void openSystemSettings() {}
};

} // namespace varnok::platform
