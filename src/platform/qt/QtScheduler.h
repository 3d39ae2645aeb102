#pragma once
// The production Scheduler on the Qt event loop of the main thread. Background queues are one
// worker thread per name, serial, started on first use and joined when the scheduler goes.

#include "base/Scheduler.h"
#include "base/TimerQueue.h"

#include <QObject>

class QTimer;

#include <map>
#include <memory>
#include <string>

namespace varnok::platform {

class QtScheduler final : public varnok::Scheduler {
public:
    // Create and destroy on the main thread, with a QCoreApplication alive.
    QtScheduler();
    ~QtScheduler() override;
    QtScheduler(const QtScheduler&) = delete;
    QtScheduler& operator=(const QtScheduler&) = delete;

    TimePoint now() const override;
    void post(Fn fn) override;
    Timer after(double seconds, Fn fn) override;
    Timer every(double seconds, Fn fn) override;
    // A job waiting in a queue when the scheduler is destroyed is dropped; the running one finishes.
    void background(const std::string& queue, Fn job, Fn done) override;
    // What the destructor does first: the waiting jobs dropped, the running ones finished.
    void endWorkers();

    // Repeating jobs of this period or longer fall on whole multiples of it on the monotonic clock.
    static constexpr double kAlignedPeriod = 0.25;
    // The first deadline of a job repeating every `period` seconds added at `now`.
    static double firstDeadline(double now, double period);

private:
    class Worker;
    void arm();
    void runDue();

    TimerQueue timers_;
    // Timers and queued calls belong to it: destroying it stops them all.
    std::unique_ptr<QObject> context_;
    QTimer* alarm_ = nullptr;   // the one timer, owned by the context
    bool running_ = false;
    std::map<std::string, std::unique_ptr<Worker>> workers_;
};

} // namespace varnok::platform
