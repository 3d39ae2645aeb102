/*
 * Every ten seconds a timer compares the total time spent suspended with the figure from the last
 * check, and calls woke() when it grew by at least five seconds.
 */
#include "platform/desktop/WakeWatch.h"

#include <ctime>

namespace varnok::platform {

namespace {
double seconds(clockid_t clock) {
    timespec ts{};
    if (::clock_gettime(clock, &ts) != 0) return 0;
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}
} // namespace

double WakeWatch::suspendedSeconds() { return seconds(CLOCK_BOOTTIME) - seconds(CLOCK_MONOTONIC); }

WakeWatch::WakeWatch() : lastSuspended_(suspendedSeconds()) {
    timer_.setInterval(checkMilliseconds);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
        const double now = suspendedSeconds();
        const bool woke = now - lastSuspended_ >= minimumSleep;
        // Stored on every tick, so one sleep is reported once and short ones never add up.
        lastSuspended_ = now;
        if (woke) this->woke();
    });
    timer_.start();
}

} // namespace varnok::platform
