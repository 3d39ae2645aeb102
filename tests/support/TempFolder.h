/*
 * Creates a uniquely named directory on construction and deletes the whole tree on destruction, so
 * paths taken from the object hold only while it lives.
 */
#pragma once
// A private temporary folder (mode 0700) for one test, removed afterwards with all it holds.

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace varnok::testing {

class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "varnok-test") {
        // mkdtemp replaces the six X characters in place, so the pattern must be a writable
        // string.
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        // Restores the owner's access to the top folder before deleting; the ec overloads keep
        // filesystem errors from throwing out of a destructor.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& p) const { return path_ / p; }

private:
    std::filesystem::path path_;
};

} // namespace varnok::testing
