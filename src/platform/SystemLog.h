#pragma once
// The system log, for failures that happen in the background and have no one to tell. One line per
// call; the caller gives its own prefix. Safe to call from any thread.

#include <string_view>

namespace varnok::platform {

// Set in the environment, the lines kept for the system log only are shown on standard error too.
inline constexpr const char* verboseKey = "VARNOK_VERBOSE";

class SystemLog {
public:
    virtual ~SystemLog() = default;
    virtual void write(std::string_view line) = 0;
    // A line of interest to a developer only: kept where the system keeps its log, never shown on a
    // terminal. Where there is no such place it is an ordinary line.
    virtual void journal(std::string_view line) { write(line); }
    // A line for the terminal only when asked for (verbose), else for the system log only.
    void note(std::string_view line, bool verbose) { verbose ? write(line) : journal(line); }
};

} // namespace varnok::platform
