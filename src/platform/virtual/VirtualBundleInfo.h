/*
 * Answers what a program asks about its bundle from plain fields that a test overwrites through
 * the setters, so no real bundle is read. A getter hands out a copy of its field as it stands, so
 * a change shows from the next question on.
 */
#pragma once
// A bundle whose every answer a test can set.

#include "platform/BundleInfo.h"

namespace varnok::platform {

class VirtualBundleInfo final : public BundleInfo {
public:
    std::optional<std::string> identifier() const override {
        // The switch wins over the stored identifier but does not erase it: turned on again, the
        // bundle reports the same one as before.
        if (!identifierReadable_) return std::nullopt;
        return identifier_;
    }
    std::optional<std::string> displayName() const override { return displayName_; }
    std::optional<std::string> bundleName() const override { return bundleName_; }
    std::string shortVersion() const override { return shortVersion_; }
    std::string buildVersion() const override { return buildVersion_; }
    std::filesystem::path resourcesFolder() const override { return resources_; }
    std::optional<std::filesystem::path> installFolder() const override { return installFolder_; }

    void setIdentifier(std::string id) { identifier_ = std::move(id); }
    // Off: the bundle reports no identifier at all.
    void setIdentifierReadable(bool readable) { identifierReadable_ = readable; }
    void setDisplayName(std::optional<std::string> name) { displayName_ = std::move(name); }
    void setBundleName(std::optional<std::string> name) { bundleName_ = std::move(name); }
    void setShortVersion(std::string v) { shortVersion_ = std::move(v); }
    void setBuildVersion(std::string v) { buildVersion_ = std::move(v); }
    void setResourcesFolder(std::filesystem::path p) { resources_ = std::move(p); }
    void setInstallFolder(std::optional<std::filesystem::path> p) { installFolder_ = std::move(p); }

private:
    std::string identifier_{kOwnBundleID};
    bool identifierReadable_ = true;
    // Unset by default while the bundle name is set, so a fresh object has only the bundle name to
    // show.
    std::optional<std::string> displayName_;
    std::optional<std::string> bundleName_{"Varnok"};
    std::string shortVersion_ = "0.38.1";
    std::string buildVersion_ = "1";
    std::filesystem::path resources_;
    // Stays nullopt until a test gives a folder.
    std::optional<std::filesystem::path> installFolder_;
};

} // namespace varnok::platform
