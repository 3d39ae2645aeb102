#pragma once
// Child processes started by path with an argument vector, an environment, a working folder and a
// standard input: no shell reads the arguments unless the program itself is one. Each child leads
// its own process group, both outputs are read side by side, and its end is posted to the main
// thread by the thread that watches it. Real under every backend.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Scheduler.h"

namespace varnok::platform {

struct ProcessRequest {
    std::filesystem::path program;
    std::vector<std::string> args;                            // after the program's own name
    std::optional<std::map<std::string, std::string>> environment;   // none: the program's own
    std::filesystem::path workingFolder;                      // empty: the program's own
    std::optional<std::string> input;                         // none: the null device
    // When set, standard output goes here as it comes, on the main thread, in order and all before
    // the end, and the end's output stays empty.
    std::function<void(const std::string& chunk)> onOutput;
    // When not 0, only the last this many bytes of standard error are kept.
    std::size_t errorTail = 0;
};

struct ProcessEnd {
    bool started = false;
    std::string startError;     // the system's text when not started
    bool exited = false;        // ended by exit(); else by signal
    int status = -1;
    int signal = 0;
    std::string output;
    std::string errorOutput;
    bool abandoned = false;     // the pipes were left unread once the child had gone
};

// A child started to outlive the program: its pid, or why it did not start.
struct DetachedStart {
    int pid = 0;
    std::string error;
    bool started() const { return pid > 0; }
};

class Processes {
public:
    virtual ~Processes() = default;
    using Id = std::uint64_t;
    // In a session of its own, every standard stream on the null device, never signalled or waited
    // for by the program (its end is reaped unseen); request.input is not used.
    virtual DetachedStart startDetached(const ProcessRequest& request) = 0;
    // done runs on the main thread, once.
    virtual Id start(const ProcessRequest& request, std::function<void(const ProcessEnd&)> done) = 0;
    // To the whole group, also once its leader has ended and been reported while others of the
    // group still run; nothing once the whole group has gone.
    virtual void signal(Id id, int signal) = 0;
    // Lets go of the pipes once the child itself has gone: what is there then is still read, and the
    // end is reported even while a grandchild holds a pipe open.
    virtual void abandonPipes(Id id) = 0;
    virtual bool running(Id id) const = 0;
};

// The one implementation, over posix_spawn. A watcher thread per child reads both pipes and reaps
// it; its end waits in an inbox that a scheduler timer (every 20 ms while children run) empties on
// the main thread, so the virtual clock needs no thread of its own.
class PosixProcesses final : public Processes {
public:
    explicit PosixProcesses(Scheduler& scheduler);
    ~PosixProcesses() override;   // kills what still runs and waits for the watchers
    Id start(const ProcessRequest& request, std::function<void(const ProcessEnd&)> done) override;
    DetachedStart startDetached(const ProcessRequest& request) override;
    void signal(Id id, int signal) override;
    void abandonPipes(Id id) override;
    bool running(Id id) const override;
    std::size_t count() const { return children_.size(); }
    // Waits up to wallSeconds of real time for a child's end and reports what arrived, without
    // moving the scheduler's time (tests on the virtual clock). True when something ended.
    bool waitForEnds(double wallSeconds);
    // The same for anything: output or an end.
    bool waitForAny(double wallSeconds);

    struct State;

private:
    Scheduler& scheduler_;
    std::map<Id, std::shared_ptr<State>> children_;
    void drain();
    struct Inbox;
    std::shared_ptr<Inbox> inbox_;
    Timer poll_;
    Id next_ = 1;
    // The groups of reported children with members left behind, by the child's id; let go of once
    // the group has gone, so that a group id the system hands out again is not signalled.
    std::map<Id, int> groups_;
};

} // namespace varnok::platform
