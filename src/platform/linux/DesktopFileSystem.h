#pragma once
// The user's folders by the XDG base-directory rules, and the freedesktop.org trash.

#include "platform/FileSystem.h"

#include <functional>
#include <mutex>
#include <vector>

namespace varnok::platform {

class Environment;

struct XdgFolders {
    fs::path home;          // $HOME, else the password database's entry
    fs::path configHome;    // $XDG_CONFIG_HOME, else ~/.config
    fs::path dataHome;      // $XDG_DATA_HOME, else ~/.local/share
    std::vector<fs::path> dataDirs;   // $XDG_DATA_DIRS, else /usr/local/share and /usr/share
    std::optional<fs::path> runtimeDir;   // $XDG_RUNTIME_DIR, none when unset
    // Relative values of the XDG variables are ignored, as the XDG base-directory rules ask.
    static XdgFolders from(const Environment& env);
    // Where desktop entries are installed, the user's first: applications/ of each data folder.
    std::vector<fs::path> applicationFolders() const;
};

class DesktopFileSystem final : public FileSystem {
public:
    using Clock = std::function<TimePoint()>;
    // clock stamps trashed items; the wall clock when none is given.
    explicit DesktopFileSystem(XdgFolders folders, Clock clock = {});

    fs::path homeFolder() const override { return folders_.home; }
    std::optional<fs::path> homeFolder(std::string_view user) const override;
    fs::path applicationSupportFolder() const override { return folders_.dataHome; }
    // Into $XDG_DATA_HOME/Trash: the item under files/, its origin and date under info/. An item on
    // another file system goes to that volume's trash (.Trash/$uid or .Trash-$uid at its top).
    fs::path moveToTrash(const fs::path& item) override;
    // No cloud drive keeps placeholders here; the request is only remembered.
    void requestDownload(const fs::path& file) override;

    fs::path trashFolder() const override { return folders_.dataHome / "Trash"; }
    std::optional<fs::path> runtimeFolder() const override { return folders_.runtimeDir; }
    std::vector<fs::path> downloadRequests() const;

    // The trash-info "Path" value: every byte but unreserved characters and "/" as %XX.
    static std::string percentEncoded(const std::string& path);

private:
    fs::path moveInto(const fs::path& trash, const fs::path& top, const fs::path& source);

    XdgFolders folders_;
    Clock clock_;
    mutable std::mutex mutex_;
    std::vector<fs::path> downloads_;
};

} // namespace varnok::platform
