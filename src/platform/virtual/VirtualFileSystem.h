#pragma once
// The user's folders under a root that the test gives (a temporary folder); the trash is a folder
// there too, and download requests are only recorded.

#include "platform/FileSystem.h"

#include <map>
#include <string>
#include <vector>

namespace varnok::platform {

class VirtualFileSystem final : public FileSystem {
public:
    // home is root/home, Application Support is home/Library/Application Support, the trash home/.Trash.
    explicit VirtualFileSystem(fs::path root);

    fs::path homeFolder() const override { return home_; }
    std::optional<fs::path> homeFolder(std::string_view user) const override {
        const auto it = otherHomes_.find(std::string(user));
        if (it == otherHomes_.end()) return std::nullopt;
        return it->second;
    }
    // Another user of the machine, for "~name".
    void addUser(const std::string& name, fs::path home) { otherHomes_[name] = std::move(home); }
    fs::path applicationSupportFolder() const override { return appSupport_; }
    fs::path moveToTrash(const fs::path& item) override;
    void requestDownload(const fs::path& file) override { downloads_.push_back(file); }

    struct Trashed {
        fs::path original;
        fs::path trashed;
        bool operator==(const Trashed&) const = default;
    };
    const std::vector<Trashed>& trashed() const { return trashed_; }
    const std::vector<fs::path>& downloadRequests() const { return downloads_; }
    fs::path trashFolder() const override { return home_ / ".Trash"; }
    std::optional<fs::path> runtimeFolder() const override { return runtime_; }
    void setRuntimeFolder(std::optional<fs::path> p) { runtime_ = std::move(p); }

    void setHomeFolder(fs::path p) { home_ = std::move(p); }
    void setApplicationSupportFolder(fs::path p) { appSupport_ = std::move(p); }
    // While set, moving to the trash fails as a full or missing trash would.
    void setTrashFails(bool fails) { trashFails_ = fails; }

private:
    fs::path home_;
    fs::path appSupport_;
    std::optional<fs::path> runtime_;
    bool trashFails_ = false;
    std::vector<Trashed> trashed_;
    std::vector<fs::path> downloads_;
    std::map<std::string, fs::path> otherHomes_;
};

} // namespace varnok::platform
