#pragma once
// The menu-bar application as one process: the Qt application, the production Platform (Linux
// services where the desktop has them, the simulated desktop for the rest), the single-instance
// socket, the engines, the delegate and the desktop's events forwarded to it.

#include "app/ModelLinks.h"
#include "app/shell/ProcessArgs.h"
#include "app/shell/ShellLinks.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace varnok {
class AppDelegate;
class Engines;
namespace platform { struct Platform; }
} // namespace varnok

namespace varnok::AppProcess {

inline constexpr const char* platformKey = "VARNOK_PLATFORM";

// What the layers above the shell plug in; each part may be left empty. What they give back lives
// until the application quits.
struct Extensions {
    // Before anything reads the platform: may put in services of its own.
    std::function<std::shared_ptr<void>(platform::Platform& platform)> preparePlatform;
    // Once the engines exist: may replace links (the windows, the modes).
    std::function<std::shared_ptr<void>(Engines& engines, ShellLinks& links)> makeLinks;
    // Right after makeLinks: may fill the model's links (the toast …).
    std::function<std::shared_ptr<void>(Engines& engines, ModelLinks& links)> makeModelLinks;
    // Once the delegate exists, before the launch.
    std::function<void(AppDelegate& delegate)> attach;
};

// Set, the lines kept for the system log only are shown on standard error too.
inline constexpr const char* verboseKey = "VARNOK_VERBOSE";

// The one line a start prints when it runs headless or on the simulated desktop, so that the user
// learns why no window or tray icon appears and how the run ends; none on the real desktop.
std::optional<std::string> startLine(bool offscreen, bool simulated, long pid);

// Runs until the application quits; the exit status.
int run(int& argc, char** argv, const ProcessArgs& args, const Extensions& extensions = {});

} // namespace varnok::AppProcess
