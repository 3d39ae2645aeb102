#pragma once
// What the file manager knows of a file: the bundle identifier of an application bundle, the name it
// shows, its icon, and showing it selected in a file manager window.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace varnok::platform {

struct FileIcon {
    enum class Kind {
        genericApplication,   // the system's icon for an application it cannot show
        letter,               // a tile with one letter (the simulated desktop's applications)
        desktop,              // the desktop's own icon of the file at path
        themed,               // name: a name in the desktop's icon theme, or an absolute path to a picture
    };
    Kind kind = Kind::genericApplication;
    std::string letter;
    std::string name;
    std::uint32_t tint = 0;   // letter: 0xRRGGBB of the tile
    std::filesystem::path path;
    bool operator==(const FileIcon&) const = default;
};

class FileInfo {
public:
    virtual ~FileInfo() = default;
    // None when path is no application bundle or the bundle names no identifier.
    virtual std::optional<std::string> bundleIdentifier(const std::filesystem::path& path) const = 0;
    // The name the file manager shows for the file, extension included where it shows one.
    virtual std::string displayName(const std::filesystem::path& path) const = 0;
    virtual FileIcon icon(const std::filesystem::path& path) const = 0;
    virtual void showInFileManager(const std::filesystem::path& path) = 0;
};

} // namespace varnok::platform
