#pragma once
// Whether the program opens at login, as the general tab switches it. On a Linux desktop this is the
// XDG autostart entry; tests put in their own.

#include "app/shell/DesktopIntegration.h"

#include <filesystem>
#include <string>

namespace varnok {

class LoginItem {
public:
    enum class Status { notRegistered, enabled, requiresApproval, notFound };

    virtual ~LoginItem() = default;
    virtual Status status() const = 0;
    // Throws std::exception whose what() is the system's description of the failure.
    virtual void setEnabled(bool on) = 0;
    // The desktop's own page of start-up applications, where there is one.
    virtual void openSystemSettings() {}
};

class XdgLoginItem final : public LoginItem {
public:
    XdgLoginItem(DesktopIntegration::Folders folders, std::filesystem::path program, std::string name)
        : folders_(std::move(folders)), program_(std::move(program)), name_(std::move(name)) {}

    Status status() const override;
    void setEnabled(bool on) override;

private:
    DesktopIntegration::Folders folders_;
    std::filesystem::path program_;
    std::string name_;
};

} // namespace varnok
