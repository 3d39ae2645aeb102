#pragma once
// The menu-bar application as one process over a finished Platform: one instance per user (a later
// start hands its links over and ends), the core with the shell's stand-ins under the features
// plugged in above it, the delegate and the application's events forwarded to it.

#include "app/FeaturePlug.h"
#include "app/shell/ProcessArgs.h"
#include "platform/SystemLog.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace varnok {
namespace platform { struct Platform; }
} // namespace varnok

namespace varnok::AppProcess {

inline constexpr const char* platformKey = "VARNOK_PLATFORM";
// Set, the lines kept for the system log only are shown on standard error too.
inline constexpr const char* verboseKey = platform::verboseKey;

// The one line a start prints when it runs headless or on the simulated desktop, so that the user
// learns why no window or tray icon appears and how the run ends; none on the real desktop.
std::optional<std::string> startLine(bool offscreen, bool simulated, long pid);

// Names the application for the desktop, before its first window: the windows' class and the title
// of an untitled one are the program's name, and the desktop matches them to its entry
// (varnok.desktop).
void identify(const std::string& name);

// Ends a normal run's process once its quit steps have run (the host's endNow), or returns to leave
// it to the teardown.
using EndNow = std::function<void(int status)>;

// Runs the Qt application (which must exist) until it quits; the exit status. ownPid: this process
// as the platform's workspace knows it. features: plugged into the core after the shell's own
// stand-ins; they live until the application quits. endNow: called as the loop has ended, before
// anything is taken down.
int run(const platform::Platform& platform, std::int32_t ownPid, const ProcessArgs& args,
        std::vector<FeatureMaker> features = {}, const EndNow& endNow = {});

} // namespace varnok::AppProcess
