#pragma once
// Brings a launcher entry's application to the front: opens the entry's file with it, switches to
// a running instance, or opens the application. Which entries count is decided by the caller.

#include "settings/LaunchEntry.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace varnok {

namespace platform {
class AppDirectory;
class Workspace;
struct Platform;
struct RunningApp;
} // namespace platform

class Launcher {
public:
    struct Failure {
        enum class Kind { missingApp, open };
        Kind kind = Kind::missingApp;
        std::string title;
        std::string reason;   // the system's own text, for `open`

        std::string description() const;
        bool operator==(const Failure&) const = default;
    };
    using Completion = std::function<void(const std::optional<Failure>&)>;

    Launcher(platform::Workspace& workspace, const platform::AppDirectory& apps, std::filesystem::path home);
    // Needs the platform's workspace, applications and files (for the home folder).
    explicit Launcher(const platform::Platform& platform);

    // The completion runs exactly once on the main thread: at once for a missing application or a
    // running instance that came to the front, else when the workspace has answered.
    void launch(const LaunchEntry& entry, Completion completion);

    // Whether a running application is the entry's: by bundle identifier when the entry has one,
    // else by the standardised bundle location.
    static bool belongs(const platform::RunningApp& app, const LaunchEntry& entry,
                        const std::filesystem::path& appURL);

    // A leading "~" or "~/" stands for the user's home folder.
    static std::filesystem::path expandTilde(const std::string& path, const std::filesystem::path& home);
    static std::string fileURL(const std::filesystem::path& path);

private:
    platform::Workspace& workspace_;
    const platform::AppDirectory& apps_;
    std::filesystem::path home_;
};

} // namespace varnok
