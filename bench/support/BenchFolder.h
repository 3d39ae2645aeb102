#pragma once
// A fresh private folder (mode 0700) under the temporary directory for one benchmark's files.

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace varnok::bench {

inline std::filesystem::path freshFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

} // namespace varnok::bench
