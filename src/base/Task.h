#pragma once
// Coroutines on the main-thread Scheduler. A Task starts only when awaited or detached; its waits
// (sleep, waitUntil, onQueue, nextTurn) go through the scheduler and never block the thread.
// Cancellation is explicit: a run owns a CancelToken and every wait that takes one ends early, with
// Cancelled thrown, when it is cancelled.
//
// Lifetime: a wait that is still pending when its frame is destroyed (its Task dropped) cancels its
// timer, and every wake-up checks that the wait is still alive before resuming, so nothing resumes
// a dead frame. The Scheduler must outlive the tasks that wait on it. A task detached on its own
// is freed only when it finishes: one that may still be waiting when its users go belongs in a
// TaskScope.

#include "base/Scheduler.h"

#include <algorithm>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

namespace varnok {

struct Cancelled : std::exception {
    const char* what() const noexcept override { return "cancelled"; }
};

// A copyable handle to one cancellation flag; copies share it. Main thread only.
class CancelToken {
public:
    CancelToken();

    void cancel() const;
    bool cancelled() const;
    void throwIfCancelled() const {
        if (cancelled()) throw Cancelled{};
    }

    // Keeps a cancel callback registered while alive; movable.
    class Registration {
    public:
        Registration() = default;
        Registration(Registration&& o) noexcept { *this = std::move(o); }
        Registration& operator=(Registration&& o) noexcept;
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;
        ~Registration() { reset(); }
        void reset();

    private:
        friend class CancelToken;
        struct State;
        Registration(std::weak_ptr<State> s, std::uint64_t id) : state_(std::move(s)), id_(id) {}
        std::weak_ptr<State> state_;
        std::uint64_t id_ = 0;
    };

    // fn runs once, inside cancel(); at once when the token is already cancelled.
    [[nodiscard]] Registration onCancel(std::function<void()> fn) const;

private:
    std::shared_ptr<Registration::State> state_;
};

template <class T = void>
class Task;

namespace detail {

template <class T>
struct TaskDone {
    using type = std::function<void(std::optional<T>, std::exception_ptr)>;
};
template <>
struct TaskDone<void> {
    using type = std::function<void(std::exception_ptr)>;
};

// The frames a TaskScope owns; a frame leaves it when it finishes.
struct ScopeFrames {
    std::set<void*> frames;
};

template <class T>
struct PromiseBase {
    std::coroutine_handle<> continuation;
    std::exception_ptr error;
    bool detached = false;
    std::shared_ptr<ScopeFrames> scope;

    std::suspend_always initial_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { error = std::current_exception(); }
};

template <class T>
struct TaskPromise : PromiseBase<T> {
    std::optional<T> value;
    typename TaskDone<T>::type done;

    Task<T> get_return_object() noexcept;
    template <class U>
    void return_value(U&& v) { value.emplace(std::forward<U>(v)); }
    void finish() {
        if (done) done(this->error ? std::nullopt : std::move(value), this->error);
    }
    T take() {
        if (this->error) std::rethrow_exception(this->error);
        return std::move(*value);
    }
    auto final_suspend() noexcept;
};

template <>
struct TaskPromise<void> : PromiseBase<void> {
    TaskDone<void>::type done;

    Task<void> get_return_object() noexcept;
    void return_void() noexcept {}
    void finish() {
        if (done) done(error);
    }
    void take() {
        if (error) std::rethrow_exception(error);
    }
    auto final_suspend() noexcept;
};

template <class Promise>
struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> h) noexcept {
        Promise& p = h.promise();
        if (p.detached) {
            // Out of the scope first: done may drop the scope itself.
            if (p.scope) p.scope->frames.erase(h.address());
            p.finish();
            h.destroy();
            return std::noop_coroutine();
        }
        if (p.continuation) return p.continuation;
        return std::noop_coroutine();
    }
    void await_resume() noexcept {}
};

template <class T>
auto TaskPromise<T>::final_suspend() noexcept { return FinalAwaiter<TaskPromise<T>>{}; }
inline auto TaskPromise<void>::final_suspend() noexcept { return FinalAwaiter<TaskPromise<void>>{}; }

} // namespace detail

template <class T>
class [[nodiscard]] Task {
public:
    using promise_type = detail::TaskPromise<T>;
    using Handle = std::coroutine_handle<promise_type>;
    using Done = typename detail::TaskDone<T>::type;

    Task() = default;
    explicit Task(Handle h) : h_(h) {}
    Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})), started_(std::exchange(o.started_, false)) {}
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, {});
            started_ = std::exchange(o.started_, false);
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    // Dropping a task that has not finished destroys its frame: its pending waits are abandoned.
    ~Task() { reset(); }

    bool valid() const { return bool(h_); }
    bool finished() const { return h_ && h_.done(); }

    // Starts the task and lets it own its frame; done (if any) gets the result or the exception,
    // then the frame is freed.
    void detach(Done done = {}) && {
        if (!h_) return;
        Handle h = std::exchange(h_, {});
        h.promise().detached = true;
        h.promise().done = std::move(done);
        h.resume();
    }

    // Starts the task as detach does, but owned by scope: dropping the scope destroys the frame if
    // the task has not finished by then.
    void detachInto(const std::shared_ptr<detail::ScopeFrames>& scope, Done done = {}) && {
        if (!h_) return;
        Handle h = std::exchange(h_, {});
        h.promise().detached = true;
        h.promise().done = std::move(done);
        h.promise().scope = scope;
        scope->frames.insert(h.address());
        h.resume();
    }

    // Starts the task while this object keeps owning its frame: dropping it abandons the run.
    void launch() {
        if (h_ && !started_) {
            started_ = true;
            h_.resume();
        }
    }

    // co_await task: runs it and gives its value or rethrows its exception.
    auto operator co_await() && noexcept { return Awaiter{h_}; }
    auto operator co_await() & noexcept { return Awaiter{h_}; }

private:
    struct Awaiter {
        Handle h;
        bool await_ready() const noexcept { return !h || h.done(); }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<> caller) noexcept {
            h.promise().continuation = caller;
            return h;
        }
        T await_resume() {
            if (!h) throw std::logic_error("awaited an empty task");
            return h.promise().take();
        }
    };

    void reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_;
    bool started_ = false;
};

namespace detail {
template <class T>
Task<T> TaskPromise<T>::get_return_object() noexcept {
    return Task<T>(std::coroutine_handle<TaskPromise<T>>::from_promise(*this));
}
inline Task<void> TaskPromise<void>::get_return_object() noexcept {
    return Task<void>(std::coroutine_handle<TaskPromise<void>>::from_promise(*this));
}
} // namespace detail

// Runs a task to completion on its own; the same as std::move(task).detach(done).
template <class T>
void start(Task<T> task, typename Task<T>::Done done = {}) {
    std::move(task).detach(std::move(done));
}

// Owns the tasks it starts. Each runs as a detached task does and frees its frame when it
// finishes; the ones still waiting when the scope is dropped are destroyed with it, their waits
// abandoned and their done never called. An engine keeps one as its last member, so that its runs
// end before anything they use.
class TaskScope {
public:
    TaskScope() : frames_(std::make_shared<detail::ScopeFrames>()) {}
    ~TaskScope() { cancelAll(); }
    TaskScope(const TaskScope&) = delete;
    TaskScope& operator=(const TaskScope&) = delete;

    template <class T>
    void start(Task<T> task, typename Task<T>::Done done = {}) {
        std::move(task).detachInto(frames_, std::move(done));
    }
    std::size_t running() const { return frames_->frames.size(); }
    // Destroys every unfinished task now.
    void cancelAll() {
        while (!frames_->frames.empty()) {
            void* frame = *frames_->frames.begin();
            frames_->frames.erase(frames_->frames.begin());
            std::coroutine_handle<>::from_address(frame).destroy();
        }
    }

private:
    std::shared_ptr<detail::ScopeFrames> frames_;
};

namespace detail {

// What a pending wait shares with the callbacks that may wake it: they resume the frame only while
// the wait is alive and has not been woken yet.
struct Wake {
    std::coroutine_handle<> handle;
    bool alive = true;
    bool woken = false;
    bool cancelled = false;
    Timer timer;
    CancelToken::Registration registration;

    void wake(bool byCancel) {
        if (!alive || woken) return;
        woken = true;
        cancelled = byCancel;
        timer.cancel();
        registration.reset();
        handle.resume();
    }
    void abandon() {
        alive = false;
        timer.cancel();
        registration.reset();
    }
};

// Cancellation wakes the waiter on a later turn, never inside cancel(): the canceller's stack is
// not the place to run the task's clean-up.
inline CancelToken::Registration wakeOnCancel(Scheduler& s, const CancelToken& token, const std::shared_ptr<Wake>& w) {
    Scheduler* sp = &s;
    std::weak_ptr<Wake> weak = w;
    return token.onCancel([sp, weak] {
        sp->post([weak] {
            if (auto w = weak.lock()) w->wake(true);
        });
    });
}

class SleepAwaiter {
public:
    SleepAwaiter(Scheduler& s, double seconds, CancelToken token)
        : s_(&s), seconds_(seconds), token_(std::move(token)) {}
    SleepAwaiter(SleepAwaiter&&) = default;
    SleepAwaiter& operator=(SleepAwaiter&&) = delete;
    ~SleepAwaiter() {
        if (wake_) wake_->abandon();
    }

    bool await_ready() const { return token_.cancelled(); }
    void await_suspend(std::coroutine_handle<> h) {
        wake_ = std::make_shared<Wake>();
        wake_->handle = h;
        std::weak_ptr<Wake> weak = wake_;
        wake_->timer = s_->after(std::max(0.0, seconds_), [weak] {
            if (auto w = weak.lock()) w->wake(false);
        });
        wake_->registration = wakeOnCancel(*s_, token_, wake_);
    }
    void await_resume() const {
        if (!wake_ || wake_->cancelled) throw Cancelled{};
    }

private:
    Scheduler* s_;
    double seconds_;
    CancelToken token_;
    std::shared_ptr<Wake> wake_;
};

class NextTurnAwaiter {
public:
    explicit NextTurnAwaiter(Scheduler& s) : s_(&s) {}
    NextTurnAwaiter(NextTurnAwaiter&&) = default;
    NextTurnAwaiter& operator=(NextTurnAwaiter&&) = delete;
    ~NextTurnAwaiter() {
        if (wake_) wake_->abandon();
    }
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) {
        wake_ = std::make_shared<Wake>();
        wake_->handle = h;
        s_->post([weak = std::weak_ptr<Wake>(wake_)] {
            if (auto w = weak.lock()) w->wake(false);
        });
    }
    void await_resume() const noexcept {}

private:
    Scheduler* s_;
    std::shared_ptr<Wake> wake_;
};

// Waits for a callback-style answer: start is handed a reply function to call once, on the main
// thread, with the value. A reply after the wait ended (time-out, cancel, dropped task) is dropped.
template <class T>
class CompletionAwaiter {
public:
    using Reply = std::function<void(T)>;
    using Start = std::function<void(Reply)>;
    CompletionAwaiter(Scheduler& s, Start start, double timeout, CancelToken token)
        : s_(&s), start_(std::move(start)), timeout_(timeout), token_(std::move(token)) {}
    CompletionAwaiter(CompletionAwaiter&&) = default;
    CompletionAwaiter& operator=(CompletionAwaiter&&) = delete;
    ~CompletionAwaiter() {
        if (wake_) wake_->abandon();
    }

    bool await_ready() const { return token_.cancelled(); }
    void await_suspend(std::coroutine_handle<> h) {
        wake_ = std::make_shared<Wake>();
        wake_->handle = h;
        value_ = std::make_shared<std::optional<T>>();
        std::weak_ptr<Wake> weak = wake_;
        if (timeout_ >= 0)
            wake_->timer = s_->after(timeout_, [weak] {
                if (auto w = weak.lock()) w->wake(false);
            });
        wake_->registration = wakeOnCancel(*s_, token_, wake_);
        // The reply wakes on a later turn: start may answer before this call has returned.
        start_([s = s_, weak, value = value_](T v) {
            if (auto w = weak.lock(); !w || w->woken || *value) return;
            *value = std::move(v);
            s->post([weak] {
                if (auto w = weak.lock()) w->wake(false);
            });
        });
    }
    // None when the time ran out first.
    std::optional<T> await_resume() {
        if (!wake_ || wake_->cancelled) throw Cancelled{};
        return std::move(*value_);
    }

private:
    Scheduler* s_;
    Start start_;
    double timeout_;
    CancelToken token_;
    std::shared_ptr<Wake> wake_;
    std::shared_ptr<std::optional<T>> value_;
};

template <class T>
struct QueueResult {
    std::optional<T> value;
    void run(const std::function<T()>& job) { value.emplace(job()); }
    T take() { return std::move(*value); }
};
template <>
struct QueueResult<void> {
    void run(const std::function<void()>& job) { job(); }
    void take() {}
};

template <class T>
class QueueAwaiter {
public:
    QueueAwaiter(Scheduler& s, std::string queue, std::function<T()> job, CancelToken token)
        : s_(&s), queue_(std::move(queue)), job_(std::move(job)), token_(std::move(token)) {}
    QueueAwaiter(QueueAwaiter&&) = default;
    QueueAwaiter& operator=(QueueAwaiter&&) = delete;
    ~QueueAwaiter() {
        if (wake_) wake_->abandon();
    }

    bool await_ready() const { return token_.cancelled(); }
    void await_suspend(std::coroutine_handle<> h) {
        wake_ = std::make_shared<Wake>();
        wake_->handle = h;
        // The job's outcome lives apart from the wait: an abandoned wait still lets the job finish.
        auto outcome = std::make_shared<Outcome>();
        outcome_ = outcome;
        std::weak_ptr<Wake> weak = wake_;
        s_->background(
            queue_,
            [outcome, job = std::move(job_)] {
                try {
                    outcome->result.run(job);
                } catch (...) {
                    outcome->error = std::current_exception();
                }
            },
            [weak] {
                if (auto w = weak.lock()) w->wake(false);
            });
        wake_->registration = wakeOnCancel(*s_, token_, wake_);
    }
    T await_resume() {
        if (!wake_ || wake_->cancelled) throw Cancelled{};
        if (outcome_->error) std::rethrow_exception(outcome_->error);
        return outcome_->result.take();
    }

private:
    struct Outcome {
        QueueResult<T> result;
        std::exception_ptr error;
    };
    Scheduler* s_;
    std::string queue_;
    std::function<T()> job_;
    CancelToken token_;
    std::shared_ptr<Wake> wake_;
    std::shared_ptr<Outcome> outcome_;
};

} // namespace detail

// Ends after seconds; throws Cancelled when the token is cancelled before or during the wait.
inline detail::SleepAwaiter sleep(Scheduler& s, double seconds, CancelToken cancel = {}) {
    return detail::SleepAwaiter(s, seconds, std::move(cancel));
}

// Resumes on a later turn of the main loop.
inline detail::NextTurnAwaiter nextTurn(Scheduler& s) { return detail::NextTurnAwaiter(s); }

// Polls cond every interval seconds: true as soon as it holds, false once timeout has passed.
// Throws Cancelled when the token is cancelled.
Task<bool> waitUntil(Scheduler& s, std::function<bool()> cond, double timeout, double interval,
                     CancelToken cancel = {});

// The value that start's reply gives; none when timeout seconds pass first (a negative timeout
// waits as long as it takes). Throws Cancelled when the token is cancelled.
template <class T>
Task<std::optional<T>> completion(Scheduler& s, typename detail::CompletionAwaiter<T>::Start start, double timeout = -1,
                                  CancelToken cancel = {}) {
    co_return co_await detail::CompletionAwaiter<T>(s, std::move(start), timeout, std::move(cancel));
}

// Runs job on the named serial background queue and resumes on the main thread with its value or
// its exception. On cancel the wait ends at once with Cancelled; the job still runs to its end and
// its result is dropped.
template <class T>
Task<T> onQueue(Scheduler& s, std::string queue, std::function<T()> job, CancelToken cancel = {}) {
    co_return co_await detail::QueueAwaiter<T>(s, std::move(queue), std::move(job), std::move(cancel));
}

template <>
inline Task<void> onQueue<void>(Scheduler& s, std::string queue, std::function<void()> job, CancelToken cancel) {
    co_await detail::QueueAwaiter<void>(s, std::move(queue), std::move(job), std::move(cancel));
}

} // namespace varnok
