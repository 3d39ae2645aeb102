#pragma once
// Timed jobs in deadline order, for a scheduler to run (the virtual clock and the Qt scheduler).
// A cancelled job leaves the queue at once, and the queue keeps the timer states of jobs that have
// gone for the next ones, so that a steady flow of short timers (the key tap's decisions) allocates
// nothing once it runs. Main thread only.
//
// The jobs sit in a binary heap in one vector, each timer's state knowing its place: adding and
// cancelling touch a few entries and never a node of their own.

#include "base/Scheduler.h"

#include <algorithm>
#include <cstdint>
#include <memory>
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

    bool empty() const { return heap_.empty(); }
    std::size_t size() const { return heap_.size(); }
    std::optional<TimePoint> nextDeadline() const {
        if (heap_.empty()) return std::nullopt;
        return heap_.front().at;
    }
    // Some job is due at or before `at`; asked before every step of the clock.
    bool dueBy(TimePoint at) const { return !heap_.empty() && heap_.front().at <= at; }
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
        if (heap_.empty() || heap_.front().at > until) return false;
        if (heap_.front().seq >= addedFrom) return false;
        Entry entry = removeAt(0);
        const TimePoint at = entry.at;
        arrive(at);
        if (entry.repeat > 0) {
            // A copy runs, so that the job may cancel itself from inside.
            Fn fn = entry.fn;
            entry.at = std::max(at + entry.repeat, notBefore);
            entry.seq = seq_++;
            push(std::move(entry));
            fn();
        } else {
            Fn fn = std::move(entry.fn);
            entry.state->done = true;
            entry.state->queue = nullptr;
            recycle(std::move(entry.state));
            fn();
        }
        return true;
    }

private:
    friend class Timer;
    struct Entry {
        TimePoint at = 0;
        std::uint64_t seq = 0;   // equal deadlines run in the order they were added
        double repeat = 0;
        Fn fn;
        std::shared_ptr<Timer::State> state;
        bool before(const Entry& o) const { return at < o.at || (at == o.at && seq < o.seq); }
    };

    // Called by Timer::cancel.
    void drop(const Timer::State& state);
    void push(Entry entry);
    Entry removeAt(std::size_t index);
    void place(std::size_t index, Entry&& entry);
    // The entry at index comes due before its parent: it belongs higher up.
    bool abovePlace(std::size_t index) const { return index > 0 && heap_[index].before(heap_[(index - 1) / 2]); }
    void siftUp(std::size_t index);
    void siftDown(std::size_t index);
    void recycle(std::shared_ptr<Timer::State> state);
    std::shared_ptr<Timer::State> freshState();

    std::uint64_t seq_ = 0;
    std::vector<Entry> heap_;
    // States of jobs that have gone; one is used again once no Timer holds it any more.
    std::vector<std::shared_ptr<Timer::State>> spareStates_;
};

} // namespace varnok
