#pragma once
// A folder held by a handle, reached from a folder the user chose by names that are never links.
// Whoever can write a shared folder could plant a link to a folder of their choosing where the
// program keeps a sub-folder; every reading and writing through the handle stays in the real
// folder, whether the link was there at the check or put there after it.

#include "base/Files.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {

// A name on the way is a link (or another kind of file than a folder): nothing was read or written.
class FolderLinkError : public FileError {
public:
    using FileError::FileError;
};

class HeldFolder {
public:
    // base is followed as it stands (the user chose it); each name of `inside` must be a real
    // folder, made with folderMode (before the umask) when missing and create is true. Throws
    // FolderLinkError for a link and FileError for the system's other reasons, a missing folder
    // when create is false among them.
    static HeldFolder open(const fs::path& base, const fs::path& inside, bool create, unsigned folderMode = 0700);
    // The folder a path names, held from its parent: the path's last name must be a real folder.
    static HeldFolder openLast(const fs::path& folder, bool create, unsigned folderMode = 0700);

    HeldFolder(HeldFolder&& other) noexcept;
    HeldFolder& operator=(HeldFolder&& other) noexcept;
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
    ~HeldFolder();

    const fs::path& path() const { return path_; }
    int handle() const { return fd_; }

    // A folder inside, by one plain name, on the same terms as open.
    HeldFolder sub(std::string_view name, bool create, unsigned folderMode = 0700) const;
    // What stands at the name, read without following a link.
    PlainFile read(std::string_view name) const;
    // Atomic: beside it, flushed, then renamed over it. A plain file replaced keeps its permission
    // bits; a new one gets mode (before the umask).
    void write(std::string_view name, std::string_view bytes, unsigned mode = 0600) const;
    // Something of any kind stands at the name (a link is not followed).
    bool has(std::string_view name) const;
    // The size of the plain file there; none for a missing name or another kind of file.
    std::optional<std::uintmax_t> size(std::string_view name) const;
    // Renames within the folder, replacing what is at `to`.
    void rename(std::string_view from, std::string_view to) const;
    // Into another held folder, never replacing what is at the target.
    void moveRefusingExisting(std::string_view from, const HeldFolder& into, std::string_view to) const;
    // False when nothing was there; throws FileError for the system's other reasons.
    bool remove(std::string_view name) const;
    // The names in the folder, without "." and "..".
    std::vector<std::string> names() const;

    // The temporary files of writes cut short (a kill during a save) of the names `ours` takes: one
    // older than a day goes; in a folder of this Mac's own (own), also one whose process is not
    // running. Another Mac's write in progress in a shared folder is never touched. The names
    // removed; never throws.
    std::vector<std::string> clearCutWrites(const std::function<bool(std::string_view target)>& ours, double now,
                                            bool own) const;

private:
    HeldFolder(int fd, fs::path path) : fd_(fd), path_(std::move(path)) {}
    int fd_ = -1;
    fs::path path_;
};

} // namespace varnok
