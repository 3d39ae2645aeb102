#pragma once
// The one main-thread scheduler every engine and model runs on. Production runs it on the Qt event
// loop; tests run it on VirtualClock, which only moves when told to.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace varnok {

class TimerQueue;

// Seconds since 1970-01-01 UTC. Wall-clock time in production, virtual time in tests.
using TimePoint = double;

// A cancellable delayed or repeating job. Copies share one job; dropping every copy does not cancel it.
// Cancelling removes the job from its scheduler at once.
class Timer {
public:
    Timer() = default;
    void cancel() const;
    bool active() const;                 // scheduled and neither run (for one-shots) nor cancelled

    struct State {
        bool cancelled = false;
        bool done = false;
        // The queue that holds the job, told of a cancel so that the job goes at once; where in it.
        TimerQueue* queue = nullptr;
        std::size_t index = 0;
    };
    explicit Timer(std::shared_ptr<State> state) : state_(std::move(state)) {}
    const std::shared_ptr<State>& state() const { return state_; }

private:
    std::shared_ptr<State> state_;
};

class Scheduler {
public:
    using Fn = std::function<void()>;
    virtual ~Scheduler() = default;

    virtual TimePoint now() const = 0;
    // Runs fn on the main thread after the current work item returns.
    virtual void post(Fn fn) = 0;
    virtual Timer after(double seconds, Fn fn) = 0;
    virtual Timer every(double seconds, Fn fn) = 0;
    // Runs job on the named serial background queue, then done on the main thread.
    virtual void background(const std::string& queue, Fn job, Fn done) = 0;
};

} // namespace varnok
