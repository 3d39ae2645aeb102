#pragma once
// The log on Linux: the system log (syslog, which the journal keeps), each line also shown on
// standard error as the Mac's NSLog does; whole lines even from several threads.

#include "platform/SystemLog.h"

#include <mutex>

namespace varnok::platform {

class DesktopSystemLog final : public SystemLog {
public:
    DesktopSystemLog();

    void write(std::string_view line) override;
    // A line of interest to a developer only: the system log keeps it, the terminal never sees it.
    void journal(std::string_view line) override;

private:
    std::mutex mutex_;
};

} // namespace varnok::platform
