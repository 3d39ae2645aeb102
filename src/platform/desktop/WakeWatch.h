#pragma once
// Notices that the machine slept: the boot-time clock counts a suspend, the monotonic clock does
// not, so a gap between them that grows between two checks is a sleep that has just ended.

#include "platform/Wake.h"

#include <QTimer>

namespace varnok::platform {

class WakeWatch final : public Wake {
public:
    static constexpr int checkMilliseconds = 10'000;
    static constexpr double minimumSleep = 5.0;

    // Starts checking at once; onWake is set by the program.
    WakeWatch();

    // The seconds the machine has spent suspended since it booted.
    static double suspendedSeconds();

private:
    QTimer timer_;
    double lastSuspended_ = 0;
};

} // namespace varnok::platform
