#include "platform/qt/DesktopSystemLog.h"

#include <cstdio>
#include <string>
#include <syslog.h>

namespace varnok::platform {

namespace {

// A line break inside would let one message pose as two.
std::string oneLine(std::string_view line) {
    std::string text(line);
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

} // namespace

DesktopSystemLog::DesktopSystemLog() {
    // No LOG_CONS: where no system log runs (a container), the line is simply not kept.
    ::openlog("varnok", LOG_PID, LOG_USER);
}

void DesktopSystemLog::write(std::string_view line) {
    std::string text = oneLine(line);
    ::syslog(LOG_NOTICE, "%s", text.c_str());
    text += '\n';
    std::lock_guard lock(mutex_);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void DesktopSystemLog::journal(std::string_view line) {
    ::syslog(LOG_INFO, "%s", oneLine(line).c_str());
}

} // namespace varnok::platform
