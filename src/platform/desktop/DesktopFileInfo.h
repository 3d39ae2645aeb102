#pragma once
// The Linux file manager's view of files: a desktop entry ("firefox.desktop") is an application whose
// identifier is its desktop-file id; icons are the desktop's own; showing a file asks the file
// manager over the freedesktop interface, else opens the folder that holds it.

#include "platform/FileInfo.h"

namespace varnok::platform {

class DesktopFileInfo final : public FileInfo {
public:
    std::optional<std::string> bundleIdentifier(const std::filesystem::path& path) const override;
    std::string displayName(const std::filesystem::path& path) const override;
    FileIcon icon(const std::filesystem::path& path) const override;
    void showInFileManager(const std::filesystem::path& path) override;
};

} // namespace varnok::platform
