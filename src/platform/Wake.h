#pragma once
// The end of a system sleep, as the machine reports it.

#include <functional>

namespace varnok::platform {

class Wake {
public:
    virtual ~Wake() = default;
    // Called on the main thread each time the machine has woken; set by the program.
    std::function<void()> onWake;
};

} // namespace varnok::platform
