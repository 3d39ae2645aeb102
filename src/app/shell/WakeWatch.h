#pragma once
// Notices that the machine slept: the boot-time clock counts a suspend, the monotonic clock does
// not, so a gap between them that grows between two checks is a sleep that has just ended.

#include <QTimer>

#include <functional>

namespace varnok {

class WakeWatch {
public:
    static constexpr int checkMilliseconds = 10'000;
    static constexpr double minimumSleep = 5.0;

    explicit WakeWatch(std::function<void()> onWake);

    // The seconds the machine has spent suspended since it booted.
    static double suspendedSeconds();

private:
    std::function<void()> onWake_;
    QTimer timer_;
    double lastSuspended_ = 0;
};

} // namespace varnok
