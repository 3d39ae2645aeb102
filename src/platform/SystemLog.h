#pragma once
// The system log, for failures that happen in the background and have no one to tell. One line per
// call; the caller gives its own prefix. Safe to call from any thread.

#include <string_view>

namespace varnok::platform {

class SystemLog {
public:
    virtual ~SystemLog() = default;
    virtual void write(std::string_view line) = 0;
    // A line of interest to a developer only: kept where the system keeps its log, never shown on a
    // terminal. Where there is no such place it is an ordinary line.
    virtual void journal(std::string_view line) { write(line); }
};

} // namespace varnok::platform
