/*
 * Runs callbacks through Qt's event loop on the thread that created the scheduler, and slow jobs
 * on one worker thread per queue name. The context object ties the two together: posted calls and
 * the answers of finished jobs are queued to it, and the timers are its children, so after() and
 * every() must be called on its thread. Nothing posted or timed runs unless that thread's event
 * loop does, and what is still pending goes away with the context.
 */
#include "platform/desktop/QtScheduler.h"

#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace varnok::platform {

namespace {

// QTimer takes int milliseconds; a longer wait is re-armed until its deadline.
constexpr double kMaxArmSeconds = 24.0 * 3600.0;

// Rounds to the nearest millisecond: 0.0016 gives 2, 0.0004 gives 0. The cap gives 86,400,000,
// which fits an int.
int toMsec(double seconds) {
    return static_cast<int>(std::clamp(seconds, 0.0, kMaxArmSeconds) * 1000.0 + 0.5);
}

double wallNow() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Deadlines follow the monotonic clock, as QTimer does, so that setting the clock moves no timer.
double steadyNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

class QtScheduler::Worker {
public:
    explicit Worker(QObject* context) : context_(context), thread_([this] { loop(); }) {}
    ~Worker() {
        {
            // Jobs still queued are dropped along with their answers; the one running is waited
            // for, so a long job holds up the destruction.
            std::lock_guard lock(mutex_);
            stopping_ = true;
            queue_.clear();
        }
        wake_.notify_one();
        thread_.join();
    }

    void push(Fn job, Fn done) {
        {
            std::lock_guard lock(mutex_);
            queue_.emplace_back(std::move(job), std::move(done));
        }
        wake_.notify_one();
    }

private:
    void loop() {
        for (;;) {
            std::pair<Fn, Fn> item;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                // An empty queue after the wait can only mean stopping.
                if (queue_.empty()) return;
                item = std::move(queue_.front());
                queue_.pop_front();
            }
            try {
                if (item.first) item.first();
            } catch (...) {
                // A job's failure is its own business; the queue goes on.
            }
            if (item.second) {
                // Test and post under one lock, so no answer is posted once the destructor has set
                // stopping_.
                std::lock_guard lock(mutex_);
                if (!stopping_) QMetaObject::invokeMethod(context_, std::move(item.second), Qt::QueuedConnection);
            }
        }
    }

    QObject* context_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::pair<Fn, Fn>> queue_;
    bool stopping_ = false;
    std::thread thread_;    // last: starts once everything above exists
};

QtScheduler::QtScheduler() : context_(std::make_unique<QObject>()) {}

QtScheduler::~QtScheduler() {
    // Workers first: none may post back while the context goes away.
    workers_.clear();
    context_.reset();
}

TimePoint QtScheduler::now() const { return wallNow(); }

void QtScheduler::post(Fn fn) {
    QMetaObject::invokeMethod(context_.get(), std::move(fn), Qt::QueuedConnection);
}

Timer QtScheduler::after(double seconds, Fn fn) {
    auto state = std::make_shared<Timer::State>();
    const double deadline = steadyNow() + std::max(0.0, seconds);
    auto* timer = new QTimer(context_.get());
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, state, deadline, fn = std::move(fn)] {
        // A cancelled timer is noticed only when it next fires, and its QTimer lives until then.
        if (state->cancelled) {
            timer->deleteLater();
            return;
        }
        // A wait of 30 hours fires after 24, finds 6 left and arms again; 2 ms or less counts as
        // due.
        if (const double left = deadline - steadyNow(); left > 0.002) {
            timer->start(toMsec(left));
            return;
        }
        // Set before the call, so the state already reads as done while fn runs.
        state->done = true;
        timer->deleteLater();
        fn();
    });
    timer->start(toMsec(seconds));
    return Timer(state);
}

Timer QtScheduler::every(double seconds, Fn fn) {
    auto state = std::make_shared<Timer::State>();
    auto* timer = new QTimer(context_.get());
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, state, fn = std::move(fn)] {
        if (state->cancelled) {
            timer->stop();
            timer->deleteLater();
            return;
        }
        fn();
    });
    // A zero interval would fire on each pass of the event loop, hence at least 1 ms.
    timer->start(std::max(1, toMsec(seconds)));
    return Timer(state);
}

void QtScheduler::background(const std::string& queue, Fn job, Fn done) {
    // The thread starts with the first job of its name and stays until the scheduler goes; jobs of
    // one name run in order, those of different names may overlap.
    auto& worker = workers_[queue];
    if (!worker) worker = std::make_unique<Worker>(context_.get());
    worker->push(std::move(job), std::move(done));
}

} // namespace varnok::platform
