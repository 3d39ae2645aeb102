#pragma once
// One private folder per fuzzing process for targets that read real files; emptied before each input.

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace varnok::fuzz {

inline const std::filesystem::path& scratchFolder() {
    static const std::filesystem::path folder = [] {
        namespace fs = std::filesystem;
        // A memory file system keeps a long run off the disk.
        std::error_code ec;
        fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string templ = (base / "varnok-fuzz-XXXXXX").string();
        if (!::mkdtemp(templ.data())) throw std::runtime_error("no scratch folder");
        return fs::path(templ);
    }();
    return folder;
}

inline const std::filesystem::path& emptyScratchFolder() {
    namespace fs = std::filesystem;
    const fs::path& folder = scratchFolder();
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) fs::remove_all(e.path(), ec);
    return folder;
}

} // namespace varnok::fuzz
