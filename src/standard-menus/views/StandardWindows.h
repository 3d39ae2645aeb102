#pragma once
// What stands behind the Help menu's own items: the one help window, the one release-notes window
// and the bug report. Each window is built on first use and kept for the life of the owner;
// closing it only hides it. Handlers() plugs them into the menus.

#include "standard-menus/BugReport.h"
#include "standard-menus/views/HelpWindow.h"
#include "standard-menus/views/ReleaseNotesWindow.h"
#include "standard-menus/views/StandardMenuItems.h"

#include <memory>
#include <optional>
#include <string>

namespace varnok::platform {
struct Platform;
class BundleInfo;
class Dialogs;
class HostInfo;
class Pasteboard;
class Sound;
class SystemLog;
} // namespace varnok::platform

namespace varnok::StandardMenus {

class StandardWindows {
public:
    struct Services {
        HelpWindow::Services help;
        const platform::BundleInfo* bundle = nullptr;
        const platform::HostInfo* host = nullptr;
        // The user's clipboard.
        platform::Pasteboard* clipboard = nullptr;
        platform::Dialogs* dialogs = nullptr;
        platform::Sound* sound = nullptr;
        platform::SystemLog* log = nullptr;

        static Services of(const platform::Platform& platform);
    };

    explicit StandardWindows(Services services);
    ~StandardWindows();
    StandardWindows(const StandardWindows&) = delete;
    StandardWindows& operator=(const StandardWindows&) = delete;

    // The help, the release notes, the report, and the web site through the workspace.
    Handlers handlers();

    // Shows the help window; an existing one comes back as it is, whatever page this asks for.
    void openHelp(const Help& help, const std::string& title);
    std::unique_ptr<HelpWindow> makeHelpWindow(const std::string& url, const std::string& title);
    // The page a Help value names: a web page prepared, a resource page as a file address; none
    // (with a beep and a log line) when the resource page is missing.
    std::optional<std::string> helpPage(const Help& help);
    HelpWindow* helpWindow() const { return help_.get(); }

    void showReleaseNotes(const Config& config);
    std::unique_ptr<ReleaseNotesWindow> makeReleaseNotesWindow(const Config& config);
    ReleaseNotesWindow* notesWindow() const { return notes_.get(); }

    std::string environmentText(const Config& config) const;
    void report(const Report& report, const Config& config);

private:
    static void bringToFront(QWidget& window);

    Services services_;
    std::unique_ptr<HelpWindow> help_;
    std::unique_ptr<ReleaseNotesWindow> notes_;
};

} // namespace varnok::StandardMenus
