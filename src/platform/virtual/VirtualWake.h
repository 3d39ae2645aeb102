#pragma once
// The end of a sleep on the simulated desktop, when a test says so.

#include "platform/Wake.h"

namespace varnok::platform {

class VirtualWake final : public Wake {
public:
    void wake() {
        woke();
    }
};

} // namespace varnok::platform
