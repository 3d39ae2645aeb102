/*
 * Finds product folders inside the user's Dropbox and writes paths as file URLs. staffFolder and
 * dropboxFolder only build relative candidates; findInDropbox tries them under the roots that
 * dropboxRoots lists.
 */
#include "update/FolderSources.h"

#include <system_error>

#ifndef VARNOK_UPDATE_STAFF_FOLDER
// Must end in "/", since staffFolder appends the program's name directly.
#define VARNOK_UPDATE_STAFF_FOLDER "Varnok/StaffTools/"
#endif
#ifndef VARNOK_UPDATE_STAFF_TOP
#define VARNOK_UPDATE_STAFF_TOP "Varnok"
#endif

namespace varnok::UpdatePrompt {

namespace fs = std::filesystem;

Url fileURLOf(const fs::path& path, bool folder) {
    std::string text = path.string();
    // The slash decides how relative addresses resolve: against ".../Tool/" they land inside the
    // folder, against ".../Tool" beside it.
    if (folder && !text.ends_with('/')) text += '/';
    Url url;
    url.scheme = "file";
    url.host = "";
    url.path = percentEncoded(text, "/");
    return url;
}

std::vector<fs::path> dropboxRoots(const fs::path& home) {
    std::vector<fs::path> roots{home / "Dropbox"};
    std::error_code error;
    // When the folder cannot be opened, the error code makes this an empty loop and only "Dropbox"
    // is left.
    for (const auto& entry : fs::directory_iterator(home / "Library" / "CloudStorage", error)) {
        if (entry.path().filename().string().starts_with("Dropbox")) roots.push_back(entry.path());
    }
    return roots;
}

std::optional<fs::path> findInDropbox(const fs::path& home, const std::vector<std::string>& relativePaths) {
    // Without a home every root would be relative to wherever the program runs.
    if (home.empty()) return std::nullopt;
    for (const auto& root : dropboxRoots(home)) {
        for (const auto& candidate : relativePaths) {
            // An empty candidate would match the root itself, and joining an absolute path would
            // discard the root.
            if (candidate.empty() || fs::path(candidate).is_absolute()) continue;
            const fs::path folder = root / candidate;
            std::error_code error;
            if (fs::is_directory(folder, error)) return folder;
        }
    }
    return std::nullopt;
}

std::vector<std::string> staffFolderPrefixes() {
    const std::string staff = VARNOK_UPDATE_STAFF_FOLDER;
    // With the defaults these are "Varnok/StaffTools/" and "Varnok/Varnok/StaffTools/", tried in
    // this order within each root.
    return {staff, std::string(VARNOK_UPDATE_STAFF_TOP) + "/" + staff};
}

std::optional<fs::path> staffFolder(const fs::path& home, const std::string& name) {
    std::vector<std::string> candidates;
    for (const auto& prefix : staffFolderPrefixes()) candidates.push_back(prefix + name);
    return findInDropbox(home, candidates);
}

std::optional<fs::path> dropboxFolder(const fs::path& home, const std::string& path) {
    return findInDropbox(home, {path});
}

std::optional<Url> portalFeedURL(const std::string&) { return std::nullopt; }
std::optional<Url> portalPageURL(const std::string&) { return std::nullopt; }

} // namespace varnok::UpdatePrompt
