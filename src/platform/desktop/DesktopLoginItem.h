#pragma once
// How the program joins a Linux desktop through its files: the start at login is the XDG autostart
// entry, whose command carries LoginItem::launchFlag, and the desktop entry makes the program its
// scheme's handler.

#include "platform/LinkTypes.h"
#include "platform/LoginItem.h"
#include "platform/desktop/DesktopIntegration.h"

#include <filesystem>
#include <string>

namespace varnok::platform {

class DesktopLoginItem final : public LoginItem {
public:
    DesktopLoginItem(DesktopIntegration::Folders folders, std::filesystem::path program, std::string name)
        : folders_(std::move(folders)), program_(std::move(program)), name_(std::move(name)) {}

    Status status() const override {
        return DesktopIntegration::launchesAtLogin(folders_) ? Status::enabled : Status::notRegistered;
    }
    void setEnabled(bool on) override { DesktopIntegration::setLaunchAtLogin(folders_, program_, name_, on); }

private:
    DesktopIntegration::Folders folders_;
    std::filesystem::path program_;
    std::string name_;
};

// The desktop entry that makes the program its scheme's handler.
class DesktopLinkTypes final : public LinkTypes {
public:
    DesktopLinkTypes(DesktopIntegration::Folders folders, std::filesystem::path program, std::string name)
        : folders_(std::move(folders)), program_(std::move(program)), name_(std::move(name)) {}

    void registerHandler() override { DesktopIntegration::registerURLHandler(folders_, program_, name_); }
    // Read from the entry a registration writes; none for an entry that cannot be written.
    std::vector<std::string> schemes() const override {
        try {
            return DesktopIntegration::schemes(DesktopIntegration::desktopEntry(program_, name_));
        } catch (const std::exception&) {
            return {};
        }
    }

private:
    DesktopIntegration::Folders folders_;
    std::filesystem::path program_;
    std::string name_;
};

} // namespace varnok::platform
