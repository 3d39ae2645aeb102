/*
 * Sets up the folder paths and carries out the move to the trash as a real move on disk.
 */
#include "platform/virtual/VirtualFileSystem.h"

#include "base/Files.h"

namespace varnok::platform {

VirtualFileSystem::VirtualFileSystem(fs::path root)
    : home_(root / "home"), appSupport_(home_ / "Library" / "Application Support") {}

// Both checks throw before anything is touched, and the record is added only after the move. A
// taken name gets a number before its extension: with "a.txt" in the trash, the next becomes "a
// 2.txt", then "a 3.txt".
fs::path VirtualFileSystem::moveToTrash(const fs::path& item) {
    if (trashFails_) throw FileError(item.string() + ": the trash is not available");
    if (!exists(item)) throw FileError(item.string() + ": no such file or folder");
    createFolders(trashFolder());
    fs::path name = item.filename();
    fs::path target = trashFolder() / name;
    for (int n = 2; exists(target); ++n) {
        target = trashFolder() / (name.stem().string() + " " + std::to_string(n) + name.extension().string());
    }
    move(item, target);
    trashed_.push_back({item, target});
    return target;
}

} // namespace varnok::platform
