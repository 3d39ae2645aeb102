#pragma once
// The product folders a feed can sit in when it is not on the web: a folder inside the user's
// Dropbox, or the program's folder inside the maker's staff folder there; and the portal, which
// gives no address at all.

#include "base/Url.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace varnok::UpdatePrompt {

// The file URL of a path; a folder's ends in "/".
Url fileURLOf(const std::filesystem::path& path, bool folder = false);

// Where the Dropbox folders are below home: "Dropbox", then each entry of "Library/CloudStorage"
// whose name begins with "Dropbox", in listing order. None need exist.
std::vector<std::filesystem::path> dropboxRoots(const std::filesystem::path& home);

// The first of the relative paths that is a folder (links followed) inside a Dropbox root, roots
// first; none without a home. A path that is not relative is no candidate.
std::optional<std::filesystem::path> findInDropbox(const std::filesystem::path& home,
                                                   const std::vector<std::string>& relativePaths);

// The two places of the staff folder, as settings of the build: the company's tools folder, and the
// same below a top folder named after the company, as a team's shared Dropbox lays it out.
std::vector<std::string> staffFolderPrefixes();

// The program's folder named name inside the staff folder.
std::optional<std::filesystem::path> staffFolder(const std::filesystem::path& home, const std::string& name);

// A product folder at a path relative to the Dropbox folder.
std::optional<std::filesystem::path> dropboxFolder(const std::filesystem::path& home, const std::string& path);

// No portal address is derived from a name: none for every name.
std::optional<Url> portalFeedURL(const std::string& name);
std::optional<Url> portalPageURL(const std::string& name);

} // namespace varnok::UpdatePrompt
