#pragma once
// Starting an application from its desktop entry through GIO's GDesktopAppInfo, which does what
// the entry asks (its Exec field codes, Terminal=, the search path, the startup notification id).
// Its own unit: GLib's headers and the toolkit's keyword macros do not mix.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace varnok::platform {

struct Launched {
    std::int32_t pid = 0;
    std::optional<std::string> error;   // GIO's text, when nothing started
};

// display: the X display the application is to open on (the session's). arguments: handed to the
// application after what its Exec line gives it (its field codes taking none).
Launched launchDesktopEntry(const std::filesystem::path& entry, const std::string& display,
                            const std::vector<std::string>& arguments = {});

} // namespace varnok::platform
