#include "platform/desktop/DesktopSystemLog.h"

#include <cstdio>
#include <string>

namespace varnok::platform {

void DesktopSystemLog::write(std::string_view line) {
    // A line break inside would let one message pose as two.
    std::string text(line);
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    text += '\n';
    std::lock_guard lock(mutex_);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

} // namespace varnok::platform
