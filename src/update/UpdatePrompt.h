#pragma once
// Where the update feed comes from, and the switch of installing updates without asking.

#include <string>
#include <utility>

namespace varnok::UpdatePrompt {

// The user-defaults switch of installing updates without asking; missing means off.
inline constexpr const char* autoInstallKey = "updatePrompt.autoInstall";

struct Source {
    enum class Kind {
        remote,          // value: the feed file's URL
        staffFolder,     // value: the program's folder name inside the maker's staff folder in Dropbox
        portal,          // value: the program's name on a portal; a check with it fails at once
        dropboxFolder,   // value: a product folder's path relative to the Dropbox folder
    };
    Kind kind = Kind::remote;
    std::string value;

    static Source remote(std::string url) { return {Kind::remote, std::move(url)}; }
    static Source staffFolder(std::string name) { return {Kind::staffFolder, std::move(name)}; }
    static Source portal(std::string name) { return {Kind::portal, std::move(name)}; }
    static Source dropboxFolder(std::string path) { return {Kind::dropboxFolder, std::move(path)}; }

    bool operator==(const Source&) const = default;
};

} // namespace varnok::UpdatePrompt
