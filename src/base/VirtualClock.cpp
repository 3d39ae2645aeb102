#include "base/VirtualClock.h"

#include <algorithm>

namespace varnok {

void Timer::cancel() const {
    if (state_) state_->cancelled = true;
}

bool Timer::active() const { return state_ && !state_->cancelled && !state_->done; }

Timer VirtualClock::schedule(TimePoint at, double repeat, Fn fn) {
    auto state = std::make_shared<Timer::State>();
    jobs_.emplace(Key{at, seq_++}, Job{std::move(fn), state, repeat});
    return Timer(state);
}

void VirtualClock::post(Fn fn) { schedule(now_, 0, std::move(fn)); }

Timer VirtualClock::after(double seconds, Fn fn) {
    return schedule(now_ + std::max(0.0, seconds), 0, std::move(fn));
}

Timer VirtualClock::every(double seconds, Fn fn) {
    const double period = std::max(seconds, 1e-6);
    return schedule(now_ + period, period, std::move(fn));
}

void VirtualClock::background(const std::string&, Fn job, Fn done) {
    post([job = std::move(job), done = std::move(done)] {
        if (job) job();
        if (done) done();
    });
}

void VirtualClock::advance(double seconds) {
    const TimePoint end = now_ + std::max(0.0, seconds);
    while (!jobs_.empty()) {
        auto it = jobs_.begin();
        if (it->first.first > end) break;
        Job job = std::move(it->second);
        const TimePoint at = it->first.first;
        jobs_.erase(it);
        if (job.state->cancelled) continue;
        now_ = std::max(now_, at);
        if (job.repeat > 0) {
            jobs_.emplace(Key{at + job.repeat, seq_++}, Job{job.fn, job.state, job.repeat});
        } else {
            job.state->done = true;
        }
        job.fn();
    }
    now_ = std::max(now_, end);
}

bool VirtualClock::idle() const {
    return std::none_of(jobs_.begin(), jobs_.end(), [](const auto& kv) { return !kv.second.state->cancelled; });
}

std::size_t VirtualClock::pendingCount() const {
    return static_cast<std::size_t>(std::count_if(jobs_.begin(), jobs_.end(),
                                                  [](const auto& kv) { return !kv.second.state->cancelled; }));
}

bool VirtualClock::runUntilIdle(double limitSeconds) {
    const TimePoint end = now_ + limitSeconds;
    while (!idle()) {
        // Repeating jobs never go idle; drop cancelled ones and step to the next due time.
        auto it = std::find_if(jobs_.begin(), jobs_.end(), [](const auto& kv) { return !kv.second.state->cancelled; });
        if (it == jobs_.end()) break;
        if (it->first.first > end) { now_ = end; return false; }
        advance(it->first.first - now_);
        bool onlyRepeats = std::all_of(jobs_.begin(), jobs_.end(), [](const auto& kv) {
            return kv.second.state->cancelled || kv.second.repeat > 0;
        });
        if (onlyRepeats) return true;
    }
    return true;
}

} // namespace varnok
