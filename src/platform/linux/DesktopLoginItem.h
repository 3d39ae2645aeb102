#pragma once
// How the program joins a Linux desktop through its files: the start at login is the XDG autostart
// entry, whose command carries LoginItem::launchFlag, and the desktop entry makes the program its
// scheme's handler.

#include "platform/LinkTypes.h"
#include "platform/LoginItem.h"
#include "platform/SystemLog.h"
#include "platform/linux/DesktopIntegration.h"

#include <filesystem>
#include <optional>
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

// The desktop entry that makes the program its scheme's handler. An installed program (binFolder
// given: ~/.local/bin) also points its command link and its entries at itself first.
class DesktopLinkTypes final : public LinkTypes {
public:
    DesktopLinkTypes(DesktopIntegration::Folders folders, std::filesystem::path program, std::string name,
                     std::optional<std::filesystem::path> binFolder = std::nullopt, SystemLog* log = nullptr)
        : folders_(std::move(folders)), program_(std::move(program)), name_(std::move(name)),
          binFolder_(std::move(binFolder)), log_(log) {}

    void registerHandler() override {
        if (binFolder_) {
            for (const std::string& problem : DesktopIntegration::refreshInstalled(folders_, *binFolder_, program_, name_))
                if (log_) log_->write("varnok: " + problem);
        }
        DesktopIntegration::registerURLHandler(folders_, program_, name_);
    }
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
    std::optional<std::filesystem::path> binFolder_;
    SystemLog* log_;
};

} // namespace varnok::platform
