#include "base/VirtualClock.h"

#include <algorithm>

namespace varnok {

void VirtualClock::post(Fn fn) { jobs_.add(now_, 0, std::move(fn)); }

Timer VirtualClock::after(double seconds, Fn fn) { return jobs_.add(now_ + std::max(0.0, seconds), 0, std::move(fn)); }

Timer VirtualClock::every(double seconds, Fn fn) {
    const double period = std::max(seconds, 1e-6);
    return jobs_.add(now_ + period, period, std::move(fn));
}

// A function of its own, so that a benchmark's instruction count can leave out what a real
// scheduler would run on another thread (callgrind's --toggle-collect on its name).
[[gnu::noinline]] void VirtualClock::runBackgroundJob(const Fn& job) { job(); }

void VirtualClock::background(const std::string&, Fn job, Fn done) {
    post([job = std::move(job), done = std::move(done)] {
        if (job) runBackgroundJob(job);
        if (done) done();
    });
}

void VirtualClock::runUntil(TimePoint end) {
    while (jobs_.runNext(end, [this](TimePoint at) { now_ = std::max(now_, at); })) {
    }
    now_ = std::max(now_, end);
}

// Cancelled jobs have left the queue already.
bool VirtualClock::idle() const { return jobs_.empty(); }

std::size_t VirtualClock::pendingCount() const { return jobs_.size(); }

bool VirtualClock::runUntilIdle(double limitSeconds) {
    const TimePoint end = now_ + limitSeconds;
    while (auto next = jobs_.nextDeadline()) {
        // Repeating jobs never go idle: step to the next due time and stop once only they are left.
        if (*next > end) {
            now_ = end;
            return false;
        }
        advance(*next - now_);
        if (jobs_.onlyRepeats()) return true;
    }
    return true;
}

} // namespace varnok
