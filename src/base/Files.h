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
// Creates the parent folders, writes beside the target, flushes, then renames over it. mode: the new
// file's permission bits (before the umask).
void writeFileAtomically(const fs::path& path, std::string_view bytes, unsigned mode = 0644);
// The size, or none when the file does not exist or cannot be examined.
std::optional<std::uintmax_t> fileSize(const fs::path& path);

} // namespace varnok
