#pragma once
// Writes one file's value on a serial background queue, so that encoding and writing a large list
// never holds up the main thread: one write runs at a time, values that come meanwhile are joined
// into one write of the newest after it, and flush() writes the newest at once on the calling
// thread, after the write that runs, and keeps any older one still queued from landing over it.
// Work that belongs with a write (a step before the next one, a step after a successful one) runs
// with it, one at a time, and never once the owner has gone.

#include "base/Scheduler.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace varnok {

template <class T>
class BackgroundWrite {
public:
    // Throws on failure; runs on the background queue, or on the caller's thread for flush().
    using Write = std::function<void(const T&, const std::filesystem::path&)>;
    // On the main thread, after the write: the failure's message, none when written.
    using Done = std::function<void(const std::optional<std::string>& error)>;
    // Where the write ran, right after it succeeded.
    using Then = std::function<void(const T&)>;

    BackgroundWrite(Scheduler& scheduler, std::string queue, Write write)
        : scheduler_(scheduler), queue_(std::move(queue)), shared_(std::make_shared<Shared>()) {
        shared_->write = std::move(write);
    }
    ~BackgroundWrite() {
        // A queued write never runs once its owner has gone; one that runs finishes first.
        const std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->ended = true;
    }
    BackgroundWrite(const BackgroundWrite&) = delete;
    BackgroundWrite& operator=(const BackgroundWrite&) = delete;

    void write(std::shared_ptr<const T> value, std::filesystem::path path, Done done, Then then = {}) {
        Job job{std::move(value), std::move(path), std::move(done), std::move(then), ++issued_};
        if (running_) {
            waiting_ = std::move(job);
            return;
        }
        start(std::move(job));
    }

    // Writes value now, whatever waits or runs; the failure's message, none when written.
    std::optional<std::string> flush(const T& value, const std::filesystem::path& path, const Then& then = {}) {
        waiting_.reset();
        const std::uint64_t generation = ++issued_;
        const std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->written = generation;
        runBefore(*shared_);
        try {
            shared_->write(value, path);
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        if (then) then(value);
        return std::nullopt;
    }

    // Runs step where the next write runs, just before it, whether a queued write or a flush.
    void beforeNextWrite(std::function<void()> step) {
        const std::lock_guard<std::mutex> lock(shared_->beforeMutex);
        shared_->before = std::move(step);
    }

    // A write runs or waits.
    bool busy() const { return running_ || waiting_.has_value(); }

private:
    struct Shared {
        std::mutex mutex;
        Write write;
        std::uint64_t written = 0;   // the newest generation written
        bool ended = false;
        // Apart from the write's lock, so that setting it never waits for a write.
        std::mutex beforeMutex;
        std::function<void()> before;
    };
    struct Job {
        std::shared_ptr<const T> value;
        std::filesystem::path path;
        Done done;
        Then then;
        std::uint64_t generation = 0;
    };
    struct Outcome {
        bool skipped = false;
        std::optional<std::string> error;
    };

    void start(Job job) {
        running_ = true;
        auto outcome = std::make_shared<Outcome>();
        std::weak_ptr<int> alive = alive_;
        scheduler_.background(
            queue_,
            [shared = shared_, value = job.value, path = job.path, generation = job.generation, outcome,
             then = std::move(job.then)] {
                const std::lock_guard<std::mutex> lock(shared->mutex);
                if (shared->ended || shared->written >= generation) {
                    outcome->skipped = true;
                    return;
                }
                runBefore(*shared);
                try {
                    shared->write(*value, path);
                    shared->written = generation;
                } catch (const std::exception& e) {
                    outcome->error = std::string(e.what());
                    return;
                }
                if (then) then(*value);
            },
            [this, alive, outcome, done = std::move(job.done)] {
                if (alive.expired()) return;
                running_ = false;
                if (!outcome->skipped && done) done(outcome->error);
                if (waiting_) {
                    Job next = std::move(*waiting_);
                    waiting_.reset();
                    start(std::move(next));
                }
            });
    }

    static void runBefore(Shared& shared) {
        std::function<void()> step;
        {
            const std::lock_guard<std::mutex> lock(shared.beforeMutex);
            step = std::exchange(shared.before, nullptr);
        }
        if (step) step();
    }

    Scheduler& scheduler_;
    std::string queue_;
    std::shared_ptr<Shared> shared_;
    // Only this holds it: a done that comes after the owner went does nothing.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::uint64_t issued_ = 0;
    bool running_ = false;
    std::optional<Job> waiting_;
};

} // namespace varnok
