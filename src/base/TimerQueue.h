#pragma once
// Timed jobs in deadline order, for a scheduler to run (the virtual clock and the Qt scheduler).
// A cancelled job leaves the queue at once, and the queue keeps the nodes and timer states of jobs
// that have gone for the next ones, so that a steady flow of short timers (the key tap's decisions)
// allocates nothing once it runs. Main thread only.

#include "base/Scheduler.h"

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace varnok {

class TimerQueue {
public:
    using Fn = Scheduler::Fn;

    TimerQueue();
    ~TimerQueue();
    TimerQueue(const TimerQueue&) = delete;
    TimerQueue& operator=(const TimerQueue&) = delete;

    // A job due at `at`; repeat > 0 makes it come again every repeat seconds after each run.
    Timer add(TimePoint at, double repeat, Fn fn);

    bool empty() const { return jobs_.empty(); }
    std::size_t size() const { return jobs_.size(); }
    std::optional<TimePoint> nextDeadline() const;
    // Every job left repeats.
    bool onlyRepeats() const;
    // What runNext's addedFrom compares with: jobs added from now on are at or after it.
    std::uint64_t mark() const { return seq_; }

    // Runs the earliest job due at or before `until`: `arrive(at)` is called with its deadline
    // first (the virtual clock moves there). False when nothing is due, or when the earliest job
    // was added at or after `addedFrom` (see mark(): an event loop gives itself a turn before the
    // jobs its jobs add). A repeating job comes again at its deadline plus its period, or at
    // `notBefore` when that is later (a blocked event loop).
    template <class Arrive>
    bool runNext(TimePoint until, Arrive&& arrive, TimePoint notBefore = 0,
                 std::uint64_t addedFrom = UINT64_MAX) {
        if (jobs_.empty() || jobs_.begin()->first.first > until) return false;
        if (jobs_.begin()->first.second >= addedFrom) return false;
        auto node = jobs_.extract(jobs_.begin());
        const TimePoint at = node.key().first;
        Job& job = node.mapped();
        arrive(at);
        if (job.repeat > 0) {
            // A copy runs, so that the job may cancel itself from inside.
            Fn fn = job.fn;
            const TimePoint next = std::max(at + job.repeat, notBefore);
            job.state->at = next;
            job.state->seq = seq_++;
            node.key() = Key{next, job.state->seq};
            jobs_.insert(std::move(node));
            fn();
        } else {
            Fn fn = std::move(job.fn);
            job.state->done = true;
            job.state->queue = nullptr;
            recycle(std::move(node));
            fn();
        }
        return true;
    }

private:
    friend class Timer;
    struct Job {
        Fn fn;
        std::shared_ptr<Timer::State> state;
        double repeat = 0;
    };
    using Key = std::pair<TimePoint, std::uint64_t>;
    using Jobs = std::map<Key, Job>;

    // Called by Timer::cancel.
    void drop(const Timer::State& state);
    void recycle(Jobs::node_type node);
    std::shared_ptr<Timer::State> freshState();

    std::uint64_t seq_ = 0;
    Jobs jobs_;
    std::vector<Jobs::node_type> spareNodes_;
    // States of jobs that have gone; one is used again once no Timer holds it any more.
    std::vector<std::shared_ptr<Timer::State>> spareStates_;
};

} // namespace varnok
