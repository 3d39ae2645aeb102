#pragma once
// Running and front applications, opening applications, files and web addresses, activation, the
// front-application notification and the Dock's private notifications.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace varnok::platform {

struct RunningApp {
    std::string bundleID;                 // empty when the application has none
    std::string name;
    std::filesystem::path location;       // the bundle's path; empty when unknown
    std::int32_t pid = 0;
    // Shown in the Dock (the regular activation policy); false for background agents.
    bool regular = true;
    bool operator==(const RunningApp&) const = default;
};

struct OpenOptions {
    bool activate = true;
    bool addToRecents = false;
    // A further instance of an application that already runs, so that it sees the arguments.
    bool newInstance = false;
    // Handed to the application as it starts.
    std::vector<std::string> arguments;
    bool operator==(const OpenOptions&) const = default;
};

// Called once, on the main thread, when the workspace has answered: the application that was
// opened (when the workspace returned one), or the system's own text of the failure.
struct OpenResult {
    std::optional<RunningApp> app;
    std::optional<std::string> error;
};
using OpenCompletion = std::function<void(const OpenResult&)>;

enum class ActivateOption { none, allWindows };

using ObserverID = std::uint64_t;

class Workspace {
public:
    virtual ~Workspace() = default;

    // The program's own bundle identifier (the program may be the front application itself).
    std::string ownBundleID;

    // In the system's order.
    virtual std::vector<RunningApp> runningApplications() const = 0;
    virtual std::optional<RunningApp> frontmostApplication() const = 0;
    std::optional<std::string> frontmostBundleID() const {
        auto app = frontmostApplication();
        if (!app || app->bundleID.empty()) return std::nullopt;
        return app->bundleID;
    }

    // Launching takes time and may fail; the completion always runs later, never inside the call.
    virtual void openApplication(const std::filesystem::path& app, const OpenOptions& options,
                                 OpenCompletion completion) = 0;
    // Opens files or web addresses with the application at app.
    virtual void open(const std::vector<std::string>& urls, const std::filesystem::path& app,
                      const OpenOptions& options, OpenCompletion completion) = 0;
    // Opens a file or web address with its default application; false when nothing handles it.
    virtual bool openURL(const std::string& url) = 0;
    // Brings a running application to the front; false when the system refuses.
    virtual bool activate(std::int32_t pid, ActivateOption option) = 0;
    // Hides a running application with all its windows, and shows it again; false when refused.
    virtual bool hide(std::int32_t /*pid*/) { return false; }
    virtual void unhide(std::int32_t /*pid*/) {}

    // The program itself, hidden as its application menu hides it (every window out of the way),
    // shown again without coming to the front, and brought to the front ignoring other
    // applications. Backends without the notion keep it shown.
    virtual bool ownHidden() const { return false; }
    virtual void hideOwn() {}
    virtual void unhideOwnWithoutActivation() {}
    virtual void activateOwn() {}

    // Called on the main thread after another application came to the front.
    virtual ObserverID observeFrontApplication(std::function<void(const RunningApp&)> observer) = 0;
    // Called on the main thread after an application finished launching; 0 where the system tells
    // nobody of launches.
    virtual ObserverID observeLaunch(std::function<void(const RunningApp&)> /*observer*/) { return 0; }
    // Called on the main thread after an application quit; 0 where the system tells nobody of it.
    virtual ObserverID observeQuit(std::function<void(const RunningApp&)> /*observer*/) { return 0; }
    virtual void removeObserver(ObserverID id) = 0;

    // The Dock's private notification function ("com.apple.showdesktop.awake", …).
    virtual bool dockAvailable() const = 0;
    virtual void sendDockNotification(const std::string& name) = 0;
};

} // namespace varnok::platform
