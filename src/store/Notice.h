#pragma once
// The main window's one transient message. A new notice replaces the previous one; nothing removes
// a notice by time.

#include <string>

namespace varnok {

struct Notice {
    std::string text;
    bool failed = false;   // true shows the text as a failure

    bool operator==(const Notice&) const = default;
};

} // namespace varnok
