/*
 * Starts child processes, feeds their input, collects or streams their output and reports how they
 * ended. Each started child has a watcher thread that polls its pipes, reaps it and puts output
 * chunks and the end into an inbox shared with the main thread. There drain, run by a timer or by
 * the waiting calls, empties the inbox and calls the callbacks, so these don't run on a watcher.
 * Children lead process groups, which is why signals go to the negative pid. Ending the object
 * kills the groups and joins the watchers.
 */
#include "platform/posix/PosixProcesses.h"

#include "base/Scheduler.h"
#include "platform/posix/Spawn.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace varnok::platform {

// Output chunks and ends of every child in the order they were read: a child's chunks all come
// before its end.
struct PosixProcesses::Inbox {
    struct Item {
        Id id = 0;
        bool isEnd = false;
        std::string chunk;
        ProcessEnd end;
    };
    std::mutex lock;
    std::condition_variable arrived;
    // Wakes the watchers that hold back output until drain has taken what is queued.
    std::condition_variable drained;
    std::deque<Item> items;
    // Counted apart so that waitForEnds need not search the items.
    std::size_t ends = 0;
    std::size_t chunkBytes = 0;   // of the chunks not yet handed on
};

struct PosixProcesses::State {
    pid_t pid = 0;
    // Set from the main thread to stop waiting for the pipes, and by the watcher itself when the
    // output passes its limit.
    std::atomic<bool> abandon{false};
    std::mutex lock;
    bool reaped = false;
    std::thread watcher;
    std::function<void(ProcessEnd)> done;
    std::function<void(const std::string&)> onOutput;
};

namespace {

// Marks the descriptor as closed with -1, so closing twice does nothing and the loops can test for
// an open pipe.
void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

void keepTail(std::string& text, std::size_t tail) {
    // Trimmed in halves so that a long stream costs a copy per tail's worth, not per read.
    if (tail && text.size() > 2 * tail) text.erase(0, text.size() - tail);
}

// The output limit holds for collected output, not for streamed. For the error output a nonzero
// tail goes before the head.
struct Bounds {
    std::size_t outputLimit = 0;
    std::size_t errorTail = 0;
    std::size_t errorHead = 0;
};

// Runs on the watcher thread, owns the three descriptors and returns once it is done waiting for
// the child, with the result in end.
void watch(const std::shared_ptr<PosixProcesses::State>& state, int out, int err, int in, std::string input,
           ProcessEnd& end, const Bounds& bounds, const std::function<void(std::string)>& stream) {
    // A child that stops reading must not kill this process with SIGPIPE.
    sigset_t pipeSet;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSet, nullptr);

    std::size_t written = 0;
    // A blocking write of a long input could wait for a child that itself waits for its output to
    // be read.
    if (in >= 0) ::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) | O_NONBLOCK);
    // Closing at once lets a child with empty input see its end.
    if (in >= 0 && input.empty()) closeFd(in);
    char buf[65536];
    // Reads once and returns whether bytes were taken; false means the end, an error, nothing
    // there yet or the limit passed.
    auto take = [&](int& fd, bool isOut) {
        const ssize_t got = ::read(fd, buf, sizeof buf);
        if (got > 0) {
            const auto size = static_cast<std::size_t>(got);
            if (!isOut) {
                if (bounds.errorTail) {
                    end.errorOutput.append(buf, size);
                    keepTail(end.errorOutput, bounds.errorTail);
                } else if (end.errorOutput.size() < bounds.errorHead) {
                    // Beyond the head the bytes are still read but dropped, so the child does not
                    // block: with a head of 100 and 90 held, a read of 50 adds 10.
                    end.errorOutput.append(buf, std::min(size, bounds.errorHead - end.errorOutput.size()));
                }
            } else if (stream) {
                stream(std::string(buf, size));
            } else if (size > bounds.outputLimit - end.output.size()) {
                // Past the bound nothing more is read: the group goes, and the end comes once the
                // child is reaped.
                end.outputCut = true;
                ::kill(-state->pid, SIGKILL);
                // Makes the loop look for the child's death instead of waiting for the error pipe
                // to close too.
                state->abandon = true;
                closeFd(fd);
                return false;
            } else {
                // Output stays within the limit, so the subtraction above cannot wrap. A chunk
                // that would pass it is dropped whole: with a limit of 100 and 80 held, 30 more
                // bytes add nothing.
                end.output.append(buf, size);
            }
            return true;
        }
        // An interrupted or empty read leaves the pipe open for the next poll; an end or a real
        // error closes it.
        if (got == 0 || (errno != EINTR && errno != EAGAIN)) closeFd(fd);
        return false;
    };
    int status = 0;
    bool reaped = false;
    // Goes on until both output pipes are closed, which can be later than the child's exit when a
    // grandchild has inherited them. Only abandon ends it sooner.
    while (out >= 0 || err >= 0) {
        const bool abandon = state->abandon.load();
        if (abandon && ::waitpid(state->pid, &status, WNOHANG) == state->pid) {
            {
                std::lock_guard<std::mutex> g(state->lock);
                state->reaped = true;
            }
            reaped = true;
            // What the child left is still read; a grandchild that keeps writing is not waited for.
            for (int* fd : {&out, &err}) {
                if (*fd < 0) continue;
                ::fcntl(*fd, F_SETFL, ::fcntl(*fd, F_GETFL) | O_NONBLOCK);
                // At most 64 reads of 64 KiB, so 4 MiB a pipe, and sooner when the non-blocking
                // read finds nothing.
                for (int i = 0; i < 64 && *fd >= 0 && take(*fd, fd == &out); ++i) {
                }
            }
            break;
        }
        pollfd fds[3];
        int n = 0;
        // Closed pipes are left out, so positions shift: without the output pipe the error pipe is
        // entry 0.
        int outAt = -1, errAt = -1, inAt = -1;
        if (out >= 0) { fds[n] = {out, POLLIN, 0}; outAt = n++; }
        if (err >= 0) { fds[n] = {err, POLLIN, 0}; errAt = n++; }
        if (in >= 0) { fds[n] = {in, POLLOUT, 0}; inAt = n++; }
        // The time-out, in milliseconds, bounds how long a newly set abandon goes unnoticed; once
        // it is set the child is checked more often.
        if (::poll(fds, static_cast<nfds_t>(n), abandon ? 20 : 100) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (outAt >= 0 && (fds[outAt].revents & (POLLIN | POLLHUP | POLLERR))) take(out, true);
        if (errAt >= 0 && (fds[errAt].revents & (POLLIN | POLLHUP | POLLERR))) take(err, false);
        if (inAt >= 0 && (fds[inAt].revents & (POLLOUT | POLLERR | POLLHUP))) {
            // A pipe may take part of the input, so written marks where the next write goes on.
            // When everything is through, closing the pipe tells the child that the input ends.
            const ssize_t put = ::write(in, input.data() + written, input.size() - written);
            if (put > 0) written += static_cast<std::size_t>(put);
            if (put < 0 && errno != EAGAIN && errno != EINTR) closeFd(in);
            if (written >= input.size()) closeFd(in);
        }
    }
    // Must be read before the descriptors are closed, which sets them to -1.
    end.abandoned = out >= 0 || err >= 0;
    closeFd(out);
    closeFd(err);
    closeFd(in);
    if (!reaped) {
        // The pipes can close before the child exits, so this may wait as long as it runs.
        while (::waitpid(state->pid, &status, 0) < 0 && errno == EINTR) {
        }
        std::lock_guard<std::mutex> g(state->lock);
        state->reaped = true;
    }
    if (WIFEXITED(status)) {
        end.exited = true;
        end.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        end.signal = WTERMSIG(status);
    }
}

} // namespace

PosixProcesses::PosixProcesses(Scheduler& scheduler) : scheduler_(scheduler), inbox_(std::make_shared<Inbox>()) {}

PosixProcesses::~PosixProcesses() { end(); }

void PosixProcesses::end() {
    // The destructor calls this again after an explicit end, which then does nothing.
    if (std::exchange(ended_, true)) return;
    poll_.cancel();
    for (auto& [id, s] : children_) {
        // Reaped or not, the group may still have members.
        ::kill(-s->pid, SIGKILL);
        // Also frees a watcher that waits for drain, which cannot run while this thread joins. All
        // children are killed before the first join, so they die side by side.
        s->abandon = true;
    }
    for (auto& [id, s] : children_)
        if (s->watcher.joinable()) s->watcher.join();
}

void PosixProcesses::drain() {
    std::deque<Inbox::Item> items;
    {
        std::lock_guard<std::mutex> g(inbox_->lock);
        // Taken in one swap so that the callbacks run without the lock and may start or signal
        // processes.
        items.swap(inbox_->items);
        inbox_->ends = 0;
        inbox_->chunkBytes = 0;
    }
    inbox_->drained.notify_all();
    for (auto& item : items) {
        auto it = children_.find(item.id);
        if (it == children_.end()) continue;
        // Keeps the state alive past the erase below, until its done callback has returned.
        std::shared_ptr<State> state = it->second;
        if (!item.isEnd) {
            if (state->onOutput) state->onOutput(item.chunk);
            continue;
        }
        // Erased before done is called, so running is already false there.
        children_.erase(it);
        if (state->watcher.joinable()) state->watcher.join();
        // The leader is reaped but others may still run in its group; EPERM too means that the
        // group exists. It is kept so that signal can still reach it.
        if (::kill(-state->pid, 0) == 0 || errno == EPERM) groups_[item.id] = state->pid;
        if (state->done) state->done(std::move(item.end));
    }
    if (children_.empty()) poll_.cancel();
}

// Returns true when a child's end was among what was handed on. A pile of output wakes it too and
// is delivered, but gives false; a wait of zero just looks.
bool PosixProcesses::waitForEnds(double wallSeconds) {
    bool ended = false;
    {
        // Output that keeps a child waiting is taken too, or its end would never come.
        const auto due = [this] { return inbox_->ends > 0 || inbox_->chunkBytes >= ProcessRequest::defaultOutputLimit; };
        std::unique_lock<std::mutex> g(inbox_->lock);
        if (!due() && wallSeconds > 0) inbox_->arrived.wait_for(g, std::chrono::duration<double>(wallSeconds), due);
        if (!due()) return false;
        // Noted before drain sets the count back to 0.
        ended = inbox_->ends > 0;
    }
    drain();
    return ended;
}

// Unlike waitForEnds, a single chunk of output is enough here.
bool PosixProcesses::waitForAny(double wallSeconds) {
    {
        std::unique_lock<std::mutex> g(inbox_->lock);
        if (inbox_->items.empty() && wallSeconds > 0)
            inbox_->arrived.wait_for(g, std::chrono::duration<double>(wallSeconds), [this] { return !inbox_->items.empty(); });
        if (inbox_->items.empty()) return false;
    }
    drain();
    return true;
}

PosixProcesses::Id PosixProcesses::start(const ProcessRequest& r, std::function<void(ProcessEnd)> done) {
    const Id id = next_++;
    // Forgets groups whose last member has gone, before their numbers can be taken for a later
    // group's.
    std::erase_if(groups_, [](const auto& g) { return ::kill(-g.second, 0) != 0 && errno == ESRCH; });
    int outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1}, inPipe[2] = {-1, -1};
    // A failed start still returns an id and reports through done, posted to the scheduler rather
    // than called here. The id is not among the children, so running is false for it.
    auto fail = [&](const std::string& why) {
        for (int* p : {outPipe, errPipe, inPipe})
            for (int i = 0; i < 2; ++i) closeFd(p[i]);
        ProcessEnd end;
        end.startError = why;
        scheduler_.post([done = std::move(done), end] { done(end); });
        return id;
    };
    // Close-on-exec keeps other children from inheriting these ends, which would hold off the end
    // of output; the copies made as 0, 1 and 2 stay open in the child.
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) return fail(std::strerror(errno));
    if (r.input && ::pipe2(inPipe, O_CLOEXEC) != 0) return fail(std::strerror(errno));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (r.input) {
        posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    pid_t pid = 0;
    const int rc = spawnRequest(r, actions, POSIX_SPAWN_SETPGROUP, pid);
    posix_spawn_file_actions_destroy(&actions);
    // Our copies of the child's ends must go, or the output pipes would not report their end while
    // we hold them.
    closeFd(outPipe[1]);
    closeFd(errPipe[1]);
    closeFd(inPipe[0]);
    if (rc != 0) return fail(std::strerror(rc));

    auto state = std::make_shared<State>();
    state->pid = pid;
    state->done = std::move(done);
    state->onOutput = r.onOutput;
    children_[id] = state;
    std::function<void(std::string)> stream;
    if (r.onOutput)
        stream = [inbox = inbox_, id, state = std::weak_ptr<State>(state)](std::string chunk) {
            {
                std::unique_lock<std::mutex> g(inbox->lock);
                // The child waits (its pipe fills) while the main thread has not taken what came.
                while (inbox->chunkBytes >= ProcessRequest::defaultOutputLimit) {
                    const auto s = state.lock();
                    if (!s || s->abandon.load()) break;
                    // Setting abandon wakes nobody, so the wait is cut into short pieces to notice
                    // it.
                    inbox->drained.wait_for(g, std::chrono::milliseconds(50));
                }
                // Added after the wait, so the queue can pass the limit by the chunk that was let
                // in.
                inbox->chunkBytes += chunk.size();
                inbox->items.push_back(Inbox::Item{id, false, std::move(chunk), {}});
            }
            inbox->arrived.notify_all();
        };
    const Bounds bounds{r.outputLimit, r.errorTail, r.errorHead};
    state->watcher = std::thread([state, out = outPipe[0], err = errPipe[0], in = inPipe[1], input = r.input.value_or(""),
                                  inbox = inbox_, id, bounds, stream = std::move(stream)]() mutable {
        ProcessEnd end;
        end.started = true;
        watch(state, out, err, in, std::move(input), end, bounds, stream);
        const std::size_t tail = bounds.errorTail;
        if (tail && end.errorOutput.size() > tail) end.errorOutput.erase(0, end.errorOutput.size() - tail);
        {
            std::lock_guard<std::mutex> g(inbox->lock);
            inbox->items.push_back(Inbox::Item{id, true, {}, std::move(end)});
            ++inbox->ends;
        }
        inbox->arrived.notify_all();
    });
    // One timer serves all the children; drain cancels it when none is left.
    if (!poll_.active()) poll_ = scheduler_.every(0.02, [this] { drain(); });
    return id;
}

// Reaches the whole group, even after the child's end was handed on, as long as members remain; an
// unknown id does nothing.
void PosixProcesses::signal(Id id, int sig) {
    auto it = children_.find(id);
    if (it == children_.end()) {
        if (auto group = groups_.find(id); group != groups_.end())
            if (::kill(-group->second, sig) != 0 && errno == ESRCH) groups_.erase(group);
        return;
    }
    // The group outlives a reaped leader while others of it run.
    ::kill(-it->second->pid, sig);
}

// Kills nothing: the watcher stops waiting for the pipes once the child itself has exited.
void PosixProcesses::abandonPipes(Id id) {
    if (auto it = children_.find(id); it != children_.end()) it->second->abandon = true;
}

// Stays true after the process has exited until drain has taken its end.
bool PosixProcesses::running(Id id) const { return children_.count(id) > 0; }

int PosixProcesses::ownId() const { return static_cast<int>(::getpid()); }

std::map<std::string, std::string> PosixProcesses::ownEnvironment() const {
    std::map<std::string, std::string> env;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry(*e);
        const auto eq = entry.find('=');
        // Split at the first equals sign, so "A=b=c" gives "b=c" for A; of two entries with one
        // name the first is kept.
        if (eq != std::string::npos) env.emplace(entry.substr(0, eq), entry.substr(eq + 1));
    }
    return env;
}

} // namespace varnok::platform
