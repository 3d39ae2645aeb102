/*
 * Unpacks a zip into a folder it creates itself, entry by entry, and returns the reason at the
 * first thing it refuses. Each name is checked before a path is built from it, folders are made
 * one level at a time, and files are only ever newly created. The limits count what is really
 * unpacked, across the whole archive. After a failure the entries already written stay in the
 * folder, so the caller must not use it unless none was returned.
 */
#include "update/SafeUnpack.h"

#include <archive.h>
#include <archive_entry.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace varnok::UpdatePrompt {
namespace {

struct ArchiveReader {
    archive* handle = archive_read_new();
    ~ArchiveReader() { archive_read_free(handle); }
};

struct OpenFile {
    int fd = -1;
    // Closes the file on the error returns in the middle of an entry too.
    ~OpenFile() {
        if (fd >= 0) ::close(fd);
    }
};

std::string archiveError(archive* a) {
    const char* text = archive_error_string(a);
    // libarchive may have no text for an error, and a std::string must not be built from null.
    return text ? text : "unknown error";
}

// Makes every folder of relative below root, refusing any that is no plain folder.
bool makeFolders(const std::filesystem::path& root, const std::filesystem::path& relative) {
    std::filesystem::path path = root;
    for (const auto& part : relative) {
        path /= part;
        if (::mkdir(path.c_str(), 0755) == 0) continue;
        struct stat info {};
        // lstat does not follow links, so a symbolic link standing where a folder is wanted is
        // refused instead of being written through.
        if (errno != EEXIST || ::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    }
    return true;
}

} // namespace

bool isSafeEntryName(const std::string& name) {
    if (name.empty() || name.front() == '/') return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        // Without a further slash the part runs to the end of the name. In "a/../b" the second
        // part is exactly ".." and is refused, while "a/..b" passes.
        const std::size_t slash = std::min(name.find('/', start), name.size());
        if (name.compare(start, slash - start, "..") == 0 && slash - start == 2) return false;
        start = slash + 1;
    }
    return true;
}

std::optional<std::string> unpackZip(const std::filesystem::path& archivePath, const std::filesystem::path& folder,
                                     const UnpackLimits& limits) {
    // Fails when the folder already exists, so nothing from earlier can mix with the unpacked
    // files.
    if (::mkdir(folder.c_str(), 0700) != 0) return std::string("cannot create ") + folder.string() + ": " + std::strerror(errno);
    ArchiveReader reader;
    archive_read_support_format_zip(reader.handle);
    if (archive_read_open_filename(reader.handle, archivePath.c_str(), 1 << 16) != ARCHIVE_OK) {
        return archiveError(reader.handle);
    }
    std::size_t entries = 0;
    std::uint64_t bytes = 0;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(reader.handle, &entry);
        if (status == ARCHIVE_EOF) break;
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN) return archiveError(reader.handle);
        if (++entries > limits.maxEntries) return "more than " + std::to_string(limits.maxEntries) + " entries";
        const char* rawName = archive_entry_pathname(entry);
        // A missing name becomes empty, which isSafeEntryName refuses.
        std::string name = rawName ? rawName : "";
        if (!isSafeEntryName(name)) return "entry outside the folder: " + name;
        if (archive_entry_hardlink(entry)) return "link entry: " + name;
        const mode_t type = archive_entry_filetype(entry);
        const std::filesystem::path relative = std::filesystem::path(name).relative_path();
        if (type == AE_IFDIR) {
            if (!makeFolders(folder, relative)) return "cannot create folder: " + name;
            continue;
        }
        if (type != AE_IFREG) return "entry neither file nor folder: " + name;
        // An archive need not list its folders, so those above a file are made here; for a file at
        // the top the path is empty and nothing is made.
        if (!makeFolders(folder, relative.parent_path())) return "cannot create folder for: " + name;
        // Permission bits only: no setuid, setgid or sticky bit, and the owner is whoever unpacks.
        const mode_t mode = (archive_entry_perm(entry) & 0777) | S_IRUSR | S_IWUSR;
        OpenFile out;
        // O_EXCL makes a second entry of the same name fail instead of overwriting the first.
        out.fd = ::open((folder / relative).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (out.fd < 0) return "cannot write " + name + ": " + std::strerror(errno);
        for (;;) {
            const la_ssize_t got = archive_read_data(reader.handle, buffer.data(), buffer.size());
            if (got == 0) break;
            if (got < 0) return archiveError(reader.handle);
            bytes += static_cast<std::uint64_t>(got);
            // Checked before the chunk is written, so no more than maxBytes ever reach the disk.
            if (bytes > limits.maxBytes) return "more than " + std::to_string(limits.maxBytes) + " bytes";
            for (la_ssize_t done = 0; done < got;) {
                // write may take only part of the chunk; the loop goes on from where it stopped.
                const ssize_t wrote = ::write(out.fd, buffer.data() + done, static_cast<std::size_t>(got - done));
                if (wrote < 0) {
                    if (errno == EINTR) continue;
                    return "cannot write " + name + ": " + std::strerror(errno);
                }
                done += wrote;
            }
        }
        // The umask may have taken bits the archive gave.
        ::fchmod(out.fd, mode);
    }
    return std::nullopt;
}

} // namespace varnok::UpdatePrompt
