#pragma once
// The simulated applications: installed and running ones with bundle ids and locations, the front
// application, launches that take time and can fail, activation that can be refused, files opened
// with an application, and the Dock's notifications. Each application keeps the log of the input
// events that reached it.

#include "base/Scheduler.h"
#include "platform/Events.h"
#include "platform/Workspace.h"

#include <map>
#include <memory>

namespace varnok::platform {

class VirtualEditor;

// One event as it reached an application: the characters are those its key window records (the
// key's character with shift applied, other modifiers ignored), marked when it carries the program's
// marker.
struct InputRecord {
    TimePoint time = 0;
    Event event;
    std::string characters;
    bool marked = false;
    std::uint64_t window = 0;   // the accessibility element of the window a mouse event reached; 0 for none
    bool operator==(const InputRecord&) const = default;
};

struct VirtualApp {
    RunningApp info;
    bool running = false;
    bool refusesActivation = false;
    double launchSeconds = 0.3;
    std::optional<std::string> launchError;          // the system's text when launching fails
    std::vector<InputRecord> input;
    std::shared_ptr<VirtualEditor> editor;           // set for text-editing applications
    std::vector<std::string> openedFiles;
    std::vector<OpenOptions> openings;               // each opening's options, in order
    bool hidden = false;
    // Hears every event the desktop delivers to it, after its log.
    std::function<void(const InputRecord&)> onInput;
};

class VirtualWorkspace final : public Workspace {
public:
    VirtualWorkspace(Scheduler& scheduler, std::string ownBundleID);

    std::vector<RunningApp> runningApplications() const override;
    std::optional<RunningApp> frontmostApplication() const override;
    void openApplication(const std::filesystem::path& app, const OpenOptions& options,
                         OpenCompletion completion) override;
    void open(const std::vector<std::string>& urls, const std::filesystem::path& app, const OpenOptions& options,
              OpenCompletion completion) override;
    bool openURL(const std::string& url) override;
    // A real desktop opened the address itself: the simulated side follows (journal, file manager)
    // without counting it among its own openings.
    void openedElsewhere(const std::string& url);
    bool activate(std::int32_t pid, ActivateOption option) override;
    bool hide(std::int32_t pid) override;
    void unhide(std::int32_t pid) override;
    bool ownHidden() const override;
    void hideOwn() override;
    void unhideOwnWithoutActivation() override;
    void activateOwn() override;
    ObserverID observeFrontApplication(std::function<void(const RunningApp&)> observer) override;
    ObserverID observeLaunch(std::function<void(const RunningApp&)> observer) override;
    ObserverID observeQuit(std::function<void(const RunningApp&)> observer) override;
    void removeObserver(ObserverID id) override;
    bool dockAvailable() const override { return dockPresent; }
    void sendDockNotification(const std::string& name) override;

    // Adds an installed application (not running); returns it for further setup.
    VirtualApp& install(const std::string& bundleID, const std::string& name, const std::filesystem::path& location);
    VirtualApp* app(const std::string& bundleID);
    VirtualApp* appAt(const std::filesystem::path& location);
    VirtualApp& own() { return *app(ownBundleID); }
    // The running application with this process id.
    VirtualApp* running(std::int32_t pid);
    // A further copy of an installed application, running at once in a process of its own (the
    // program started again as a helper); app(bundleID) still names the first.
    VirtualApp& launchCopy(const std::string& bundleID, const std::string& name);
    // The copy ends and leaves the list.
    void removeCopy(std::int32_t pid);
    // Starts an application at once (as the user did), optionally bringing it to the front.
    void launchNow(const std::string& bundleID, bool front);
    void quit(const std::string& bundleID);
    // The user brings an application to the front (a click in its window); false when not running.
    bool bringToFront(const std::string& bundleID);
    VirtualApp* front();

    bool dockPresent = true;
    std::vector<std::string> dockNotifications;
    std::vector<std::string> openedURLs;
    // After an application opened something (urls: the files or addresses, or the launch
    // arguments that are not options) and after a default opening of an address.
    std::function<void(const VirtualApp& app, const std::vector<std::string>& urls)> onOpened;
    std::function<void(const std::string& url)> onOpenedURL;
    // Every notable happening ("front com.apple.finder", "launch …", "dock …"), for the desktop's journal.
    std::function<void(const std::string&)> onNote;

private:
    void makeFront(VirtualApp& a);
    void launched(VirtualApp& a);
    void note(const std::string& s) {
        if (onNote) onNote(s);
    }
    void launchThen(VirtualApp* a, const std::filesystem::path& path, const OpenOptions& options,
                    std::vector<std::string> urls, OpenCompletion completion);

    Scheduler& scheduler_;
    std::vector<std::unique_ptr<VirtualApp>> apps_;   // in launch order
    const VirtualApp* front_ = nullptr;
    std::int32_t nextPid_ = 400;
    std::map<ObserverID, std::function<void(const RunningApp&)>> observers_;
    std::map<ObserverID, std::function<void(const RunningApp&)>> launchObservers_;
    std::map<ObserverID, std::function<void(const RunningApp&)>> quitObservers_;
    void quitted(RunningApp info);
    ObserverID nextObserver_ = 1;
};

} // namespace varnok::platform
