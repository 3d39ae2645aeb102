#pragma once
// The pictures of the presentation tools for the documentation: the break timer, the drawing
// overlay and both boards with their toolbars, in the light and the dark look, driven by marked
// events posted into the simulated desktop as a user's hand would, then "done.txt". The user's
// whiteboard is never read or written: the board uses a private temporary file for the run.

#include "base/Task.h"
#include "platform/Events.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace varnok {

class PresentActions;

namespace PresentShots {

inline constexpr const char* envKey = "VARNOK_PRESENTSHOT";

struct Services {
    PresentActions* tools = nullptr;
    platform::EventPost* post = nullptr;   // the simulated desktop's: nothing reaches other programs
    std::int64_t marker = 0;               // the key tap's mark, so that its own tap lets them pass
    // Switches the look every window paints in.
    std::function<void(bool dark)> setDark;
};

// The sixteen names, light first.
std::vector<std::string> fileNames();

Task<void> run(std::filesystem::path folder, Services services);

} // namespace PresentShots
} // namespace varnok
