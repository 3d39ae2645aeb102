/*
 * Tells a wake from sleep by comparing how long the machine has been suspended now with the figure
 * from the last check. A clock-change notice on a timer descriptor prompts the check, or a plain
 * repeating timer where that cannot be set up; both paths end in check.
 */
#include "platform/linux/WakeWatch.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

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
    fd_ = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ >= 0 && armClockNotice()) {
        notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { clockChanged(); });
        return;
    }
    // Reached when the timer could not be made or not armed. The -1 also makes onClockNotice
    // report the fallback.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    timer_.setInterval(checkMilliseconds);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { check(); });
    timer_.start();
}

WakeWatch::~WakeWatch() {
    // The notifier watches the descriptor, so it must go before the descriptor is closed.
    notifier_.reset();
    if (fd_ >= 0) ::close(fd_);
}

// Armed for the far future: it never expires, it is only ever cancelled by a clock change.
bool WakeWatch::armClockNotice() {
    itimerspec alarm{};
    alarm.it_value.tv_sec = std::time(nullptr) + 10L * 365 * 24 * 3600;
    return ::timerfd_settime(fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &alarm, nullptr) == 0;
}

void WakeWatch::clockChanged() {
    std::uint64_t expirations = 0;
    // A cancelled timer reads ECANCELED once and must be armed again to tell of the next change.
    while (::read(fd_, &expirations, sizeof expirations) > 0) {
    }
    if (!armClockNotice()) {
        notifier_.reset();
        ::close(fd_);
        fd_ = -1;
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { check(); });
        timer_.start(checkMilliseconds);
    }
    check();
}

void WakeWatch::check() {
    // A clock set by hand prompts a check too, but leaves this figure as it was. If it goes from
    // 120 to 420 seconds, the 300 between them pass minimumSleep and count as a wake.
    const double now = suspendedSeconds();
    const bool woke = now - lastSuspended_ >= minimumSleep;
    // Moved on at every check, so short sleeps do not add up: two of 3 seconds, each checked,
    // report nothing.
    lastSuspended_ = now;
    if (woke) this->woke();
}

} // namespace varnok::platform
