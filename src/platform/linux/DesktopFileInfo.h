#pragma once
// The Linux file manager's view of files: a desktop entry ("firefox.desktop") is an application
// whose identifier is its desktop file id, whose name is its localised Name and whose icon is its
// Icon from the icon theme; other files have their file name and the desktop's icon of their kind.
// Showing a file asks the file manager over the freedesktop interface, else opens its folder.

#include "platform/FileInfo.h"

#include <filesystem>
#include <string>
#include <vector>

namespace varnok::platform {

class DesktopFileInfo final : public FileInfo {
public:
    // Where desktop entries are installed, for their ids; none: every id is a file name.
    void setApplicationFolders(std::vector<std::filesystem::path> folders) { folders_ = std::move(folders); }

    std::optional<std::string> bundleIdentifier(const std::filesystem::path& path) const override;
    std::string displayName(const std::filesystem::path& path) const override;
    FileIcon icon(const std::filesystem::path& path) const override;
    void showInFileManager(const std::filesystem::path& path) override;

    // The languages a desktop entry's names are read in: the one the program shows first, then the
    // user's.
    static std::vector<std::string> languages();

private:
    std::vector<std::filesystem::path> folders_;
};

} // namespace varnok::platform
