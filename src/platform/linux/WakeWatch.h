#pragma once
// Notices that the machine slept: the boot-time clock counts a suspend, the monotonic clock does
// not, so a gap between them that grows between two checks is a sleep that has just ended.
//
// The check runs when the kernel says the wall clock jumped, which it does on every resume (a
// real-time timerfd armed to be cancelled on a clock change), so an idle program is not woken for
// it. Only where no such timerfd can be had does a 10 s timer check instead.

#include "platform/Wake.h"

#include <QTimer>

#include <memory>

class QSocketNotifier;

namespace varnok::platform {

class WakeWatch final : public Wake {
public:
    static constexpr int checkMilliseconds = 10'000;
    static constexpr double minimumSleep = 5.0;

    // Starts watching at once; onWake is set by the program.
    WakeWatch();
    ~WakeWatch() override;
    WakeWatch(const WakeWatch&) = delete;
    WakeWatch& operator=(const WakeWatch&) = delete;

    // The seconds the machine has spent suspended since it booted.
    static double suspendedSeconds();

    // True while the kernel's clock-change notice drives the check (no timer runs).
    bool onClockNotice() const { return fd_ >= 0; }

private:
    bool armClockNotice();
    void clockChanged();
    void check();

    QTimer timer_;
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    double lastSuspended_ = 0;
};

} // namespace varnok::platform
