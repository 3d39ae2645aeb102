/*
 * Derives names and icons from the path and the application directory, without reading the disk. A
 * path that the directory knows as a bundle gets a tinted letter icon; others keep the default
 * FileIcon.
 */
#include "platform/virtual/VirtualFileInfo.h"

#include <array>

namespace varnok::platform {

std::optional<std::string> VirtualFileInfo::bundleIdentifier(const std::filesystem::path& path) const {
    return apps_.bundleAt(path);
}

std::string VirtualFileInfo::displayName(const std::filesystem::path& path) const {
    std::filesystem::path p = path;
    // A trailing slash leaves an empty file name: "/Apps/Foo.app/" first becomes "/Apps/Foo.app",
    // then "Foo.app".
    if (!p.empty() && !p.has_filename()) p = p.parent_path();
    return p.filename().string();
}

FileIcon VirtualFileInfo::icon(const std::filesystem::path& path) const {
    FileIcon icon;
    const auto id = apps_.bundleAt(path);
    if (!id) return icon;
    static constexpr std::array<std::uint32_t, 8> tints{0x3B82C4, 0xD9534F, 0x2E9E6A, 0xE08A1E,
                                                        0x7E57C2, 0x00897B, 0xC2185B, 0x5D6D7E};
    icon.kind = FileIcon::Kind::letter;
    std::string name = apps_.displayName(*id).value_or(*id);
    icon.letter = name.empty() ? "?" : name.substr(0, 1);
    // For an empty name, name[0] is the terminating null, so the "?" stays.
    if (static_cast<unsigned char>(name[0]) >= 0x80) {
        // The whole first character of a UTF-8 name.
        std::size_t n = 1;
        while (n < name.size() && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) ++n;
        icon.letter = name.substr(0, n);
    }
    // Hashing the identifier gives an application the same tint on each call within a run.
    std::size_t h = std::hash<std::string>{}(*id);
    icon.tint = tints[h % tints.size()];
    icon.path = path;
    return icon;
}

} // namespace varnok::platform
