#pragma once
// Whole-file reading and atomic writing.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace varnok {

namespace fs = std::filesystem;

class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws FileError naming the file and the system's reason.
std::string readFile(const fs::path& path);
// What stands at a path that the program rewrites in a folder others can write: read without
// following a link, and never a folder, a device or a pipe.
struct PlainFile {
    enum class State { missing, read, other };   // other: a link, a folder or another kind of file
    State state = State::missing;
    std::string bytes;
};
// Throws FileError when a plain file there cannot be read.
PlainFile readPlainFile(const fs::path& path);
// The same for name in the folder open as the descriptor folder (AT_FDCWD: a path); path names it
// in errors.
PlainFile readPlainFileAt(int folder, const char* name, const fs::path& path);

// Creates the missing parent folders (folderMode), writes beside the target, flushes, then renames
// over it. The new file keeps the permission bits of the plain file it replaces; a file that is new
// gets mode (before the umask).
void writeFileAtomically(const fs::path& path, std::string_view bytes, unsigned mode = 0644, unsigned folderMode = 0755);
// The name a write of `name` goes to first: "<name>.tmp-<pid>-<n>", renamed over the file when done.
std::string temporaryName(std::string_view name);
// What a name of that form says: the file it was for and, for one of this form, its writer's
// process; none for any other name. The older form "<name>.tmp-<n>" gives no process.
struct TemporaryName {
    std::string target;
    std::optional<long> process;
};
std::optional<TemporaryName> parseTemporaryName(std::string_view name);

// The size, or none when the file does not exist or cannot be examined.
std::optional<std::uintmax_t> fileSize(const fs::path& path);

} // namespace varnok
