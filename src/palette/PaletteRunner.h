#pragma once
// Carries out one palette item the user picked: pastes a text item's text (its dates filled in)
// into the application in front, opens an open item's web pages, files, folders and applications
// (placing their windows when asked), or starts a macro item's macro with the trigger "パレット".
// The web-address test, the path expansion and the browser's bundle identifier are shared with the
// macro steps. Main thread; the pastes and openings run as tasks of the runner's own.

#include "base/Task.h"
#include "palette/KeyPalette.h"
#include "window/WindowSpot.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {

class Scheduler;
class StepRunner;
namespace handoff {
class MacroCenter;
}
namespace platform {
class AppDirectory;
class FileInfo;
class FileSystem;
class SystemLog;
class Workspace;
} // namespace platform

class PaletteRunner {
public:
    // The browser web pages of palettes and macros go to when it is installed.
    static constexpr const char* chrome = "com.google.Chrome";
    static constexpr const char* finder = "com.apple.finder";
    static constexpr const char* newWindowArgument = "--new-window";
    static constexpr const char* trigger = "パレット";
    static constexpr double pasteSettle = 0.03;
    static constexpr double afterPath = 0.15;
    static constexpr int cascade = 100;
    // How long an opening may take before the runner goes on without its answer.
    static constexpr double openLimit = 30.0;

    // The home folder of a user named after "~", or none when there is no such user.
    using HomeOf = std::function<std::optional<std::string>(std::string_view user)>;

    // Begins "http://" or "https://" in any case once spaces and tabs at its ends are gone.
    static bool isURL(std::string_view text);
    // Spaces and tabs at both ends removed (line breaks stay), then a leading "~" made the home
    // folder and "~user" that user's home; a user without a home leaves the path as it is.
    static std::string expand(std::string_view path, const std::string& home, const HomeOf& homeOf = {});

    // The window arranger as the runner uses it: read the title before opening, wait, place.
    class Arranger {
    public:
        virtual ~Arranger() = default;
        virtual std::optional<std::string> focusedTitle(const std::string& bundleID) const = 0;
        virtual Task<void> waitForChange(std::string bundleID, std::optional<std::string> from) const = 0;
        virtual Task<void> waitForTitle(std::string bundleID, std::string title) const = 0;
        virtual void placeBrowser(const std::string& bundleID) const = 0;
        virtual void place(const std::string& bundleID, WindowSpot spot, int dx, int dy) const = 0;
    };

    struct Services {
        Scheduler& scheduler;
        StepRunner& steps;
        platform::Workspace& workspace;
        const platform::AppDirectory& apps;
        platform::FileSystem& files;
        const platform::FileInfo* fileInfo = nullptr;   // folder names; the path's last part without it
        platform::SystemLog* log = nullptr;
        // The key engine's macro hand-off, read when a macro item runs.
        std::function<handoff::MacroCenter*()> macros = {};
        // None: nothing is arranged.
        const Arranger* arranger = nullptr;
    };

    explicit PaletteRunner(Services services);
    ~PaletteRunner();
    PaletteRunner(const PaletteRunner&) = delete;
    PaletteRunner& operator=(const PaletteRunner&) = delete;

    // Returns at once, with an open item's paths that name nothing, as written and in order; the
    // pasting and opening go on afterwards.
    std::vector<std::string> run(const PaletteItem& item);

    std::string expand(std::string_view path) const;

private:
    Task<void> paste(std::string text);
    Task<void> openAll(std::vector<std::string> urls, std::vector<std::string> paths, bool newWindow, bool arrange);
    Task<void> opened(std::function<void(std::function<void()> done)> open);

    Services s_;

public:
    // Declared last: a task still running when the runner goes ends before what it uses.
    TaskScope runs;
};

} // namespace varnok
