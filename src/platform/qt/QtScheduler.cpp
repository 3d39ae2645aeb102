#include "platform/qt/QtScheduler.h"

#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace varnok::platform {

namespace {

// QTimer takes int milliseconds; a longer wait is re-armed until its deadline.
constexpr double kMaxArmSeconds = 24.0 * 3600.0;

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

QtScheduler::QtScheduler() : context_(std::make_unique<QObject>()) {
    alarm_ = new QTimer(context_.get());
    alarm_->setSingleShot(true);
    alarm_->setTimerType(Qt::PreciseTimer);
    QObject::connect(alarm_, &QTimer::timeout, alarm_, [this] { runDue(); });
}

QtScheduler::~QtScheduler() {
    // Workers first: none may post back while the context goes away.
    endWorkers();
    context_.reset();
}

void QtScheduler::endWorkers() { workers_.clear(); }

TimePoint QtScheduler::now() const { return wallNow(); }

void QtScheduler::post(Fn fn) {
    QMetaObject::invokeMethod(context_.get(), std::move(fn), Qt::QueuedConnection);
}

Timer QtScheduler::after(double seconds, Fn fn) {
    Timer timer = timers_.add(steadyNow() + std::max(0.0, seconds), 0, std::move(fn));
    arm();
    return timer;
}

double QtScheduler::firstDeadline(double now, double period) {
    if (period < kAlignedPeriod) return now + period;
    // On a whole multiple of the period, half a period early at most: polls of 0.5 s, 2 s, 3 s and
    // 30 s then come due together and the idle program wakes once for all of them.
    return std::ceil((now + period / 2) / period) * period;
}

Timer QtScheduler::every(double seconds, Fn fn) {
    const double period = std::max(seconds, 0.001);
    Timer timer = timers_.add(firstDeadline(steadyNow(), period), period, std::move(fn));
    arm();
    return timer;
}

// One timer for every job: armed for the earliest deadline. A cancel leaves it armed; waking early
// for nothing costs one turn.
void QtScheduler::arm() {
    if (running_) return;
    const auto next = timers_.nextDeadline();
    if (!next) {
        alarm_->stop();
        return;
    }
    const int msec = toMsec(*next - steadyNow());
    if (alarm_->isActive() && alarm_->remainingTime() <= msec) return;
    alarm_->start(msec);
}

void QtScheduler::runDue() {
    running_ = true;
    // Jobs within 2 ms of their deadline run now: QTimer counts whole milliseconds.
    const double until = steadyNow() + 0.002;
    const double now = steadyNow();
    // What the jobs add waits for the next turn, so that a job adding itself again cannot hold the loop.
    const std::uint64_t from = timers_.mark();
    while (timers_.runNext(until, [](TimePoint) {}, now, from)) {
    }
    running_ = false;
    arm();
}

void QtScheduler::background(const std::string& queue, Fn job, Fn done) {
    auto& worker = workers_[queue];
    if (!worker) worker = std::make_unique<Worker>(context_.get());
    worker->push(std::move(job), std::move(done));
}

} // namespace varnok::platform
