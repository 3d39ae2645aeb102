#pragma once
// The steps that act on the desktop: opening pages, files and applications and waiting for them,
// placing and operating windows, keys, texts and menu items, clicks at a point or on a picture
// found on the screen, and the browser's tabs. Each runs on the main thread inside its run's task
// and gives the thread up while it waits; menu presses and picture matching leave it.

#include "macro/MacroCenter.h"
#include "macro/MacroImage.h"
#include "window/MacroWindowOp.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace varnok {

class MenuSelect;
class StepRunner;
class WindowArranger;
namespace platform {
struct Platform;
class AppDirectory;
class Browser;
class EventPost;
class FileInfo;
class Images;
class ScreenCapture;
class SystemTools;
} // namespace platform

struct MacroDesktopServices {
    Scheduler* scheduler = nullptr;
    platform::Workspace* workspace = nullptr;
    platform::AXWindows* ax = nullptr;
    platform::Screens* screens = nullptr;
    platform::EventPost* events = nullptr;
    platform::AppDirectory* apps = nullptr;
    platform::FileInfo* fileInfo = nullptr;
    platform::Images* images = nullptr;
    platform::ScreenCapture* capture = nullptr;
    platform::Browser* browser = nullptr;
    platform::SystemTools* tools = nullptr;
    StepRunner* steps = nullptr;
    MenuSelect* menus = nullptr;
    const WindowArranger* arranger = nullptr;
    std::string home;
    std::string ownBundleID;
    std::int32_t ownPid = 0;
    // This very process, whose windows stand among the others' on a real desktop (0: none such).
    std::int32_t processPid = 0;
    // The folder of the macros file, read at each use: cut templates go into its "マクロの画像".
    std::function<std::filesystem::path()> dataFolder;

    // The platform's services; the engines' parts, the names and the places are the caller's.
    static MacroDesktopServices over(const platform::Platform& p);
};

class MacroDesktop final : public MacroDesktopSteps {
public:
    static constexpr std::string_view chrome = "com.google.Chrome";
    static constexpr std::string_view finder = "com.apple.finder";
    static constexpr double browserTimeout = MacroRunner::appleScriptTimeout;
    static constexpr double imageSeconds = 3;
    static constexpr double imageRetry = 0.4;

    MacroDesktop(MacroDesktopServices services, MacroRunner& runner);

    Task<void> run(const MacroStep& step, MacroRun& run) override;

    // The click step's point for the "window" and "screen" modes; throws MacroStepError.
    platform::Point point(const MacroStep& step) const;
    struct Pick {
        std::string mode;   // "window" or "screen"
        int dx = 0;
        int dy = 0;
        bool operator==(const Pick&) const = default;
    };
    // The pointer as a click step would store it: relative to the application window under it.
    Pick pick() const;

    // A screenshot of the main display at its pixel density, with the scale; throws MacroStepError.
    struct Shot {
        platform::Picture picture;
        double scale = 2;
        platform::Point origin;   // the display's top-left corner, in points
    };
    Shot captureMain() const;
    // The center of the template found on the main display, in global points; throws MacroStepError.
    Task<platform::Point> find(std::string path, double seconds, CancelToken cancel);
    // Lets the user cut a template from the screen; its path ("~/…" inside the home folder), none when
    // nothing was saved.
    Task<std::optional<std::string>> captureRegion(CancelToken cancel);
    bool permitted() const;
    static constexpr std::string_view settingsURL =
        "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture";
    std::filesystem::path folder() const { return (s_.dataFolder ? s_.dataFolder() : std::filesystem::path()) / "マクロの画像"; }

private:
    Task<void> openPages(const MacroStep& step, MacroRun& run);
    Task<void> openFile(const MacroStep& step, MacroRun& run);
    Task<void> openApp(const MacroStep& step, MacroRun& run);
    Task<void> menu(const MacroStep& step, MacroRun& run);
    Task<void> click(const MacroStep& step, MacroRun& run);
    Task<void> browser(const MacroStep& step, MacroRun& run);
    // The browser's answer, or a failure: its permission, its error, no answer within the limit.
    Task<std::string> ask(int request, std::string target, CancelToken cancel);
    bool running(std::string_view bundleID) const;
    MacroWindowOp ops() const;

    MacroDesktopServices s_;
    MacroRunner& runner_;
};

} // namespace varnok
