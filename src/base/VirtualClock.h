#pragma once
// A deterministic scheduler for tests, the self-test and the simulated desktop: time moves only
// through advance(), due work runs in time order and, at equal times, in posting order.

#include "base/Scheduler.h"
#include "base/TimerQueue.h"


namespace varnok {

class VirtualClock final : public Scheduler {
public:
    // 2026-01-05 09:00:00 UTC, a Monday: a stable moment for date-dependent tests.
    static constexpr TimePoint kDefaultStart = 1767603600.0;

    explicit VirtualClock(TimePoint start = kDefaultStart) : now_(start) {}

    TimePoint now() const override { return now_; }
    void post(Fn fn) override;
    Timer after(double seconds, Fn fn) override;
    Timer every(double seconds, Fn fn) override;
    // The job runs at the next turn of the clock, in order with the rest: deterministic by design.
    void background(const std::string& queue, Fn job, Fn done) override;

    // Moves time forward by seconds, running everything that falls due on the way (including work
    // that the work itself schedules within the window).
    void advance(double seconds) {
        const TimePoint end = now_ + (seconds > 0 ? seconds : 0.0);
        // Most steps pass no deadline: they only move time.
        if (!jobs_.dueBy(end)) {
            now_ = end > now_ ? end : now_;
            return;
        }
        runUntil(end);
    }
    // Runs what is due now without moving time.
    void runPending() { advance(0); }
    // Advances until nothing is scheduled any more or limitSeconds have passed; returns true when idle.
    bool runUntilIdle(double limitSeconds = 3600);
    bool idle() const;
    std::size_t pendingCount() const;

private:
    void runUntil(TimePoint end);

    static void runBackgroundJob(const Fn& job);

    TimePoint now_;
    TimerQueue jobs_;
};

} // namespace varnok
