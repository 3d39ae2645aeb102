#pragma once
// The simulated file manager: the installed applications of the app directory are bundles with their
// identifiers and a letter icon each; anything else shows the generic application icon. Showing a
// file is only recorded.

#include "platform/FileInfo.h"
#include "platform/virtual/VirtualAppDirectory.h"

namespace varnok::platform {

class VirtualFileInfo final : public FileInfo {
public:
    explicit VirtualFileInfo(const VirtualAppDirectory& apps) : apps_(apps) {}
    std::optional<std::string> bundleIdentifier(const std::filesystem::path& path) const override;
    std::string displayName(const std::filesystem::path& path) const override;
    FileIcon icon(const std::filesystem::path& path) const override;
    void showInFileManager(const std::filesystem::path& path) override { shown.push_back(path); }

    std::vector<std::filesystem::path> shown;

private:
    const VirtualAppDirectory& apps_;
};

} // namespace varnok::platform
