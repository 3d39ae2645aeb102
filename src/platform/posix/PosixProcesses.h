#pragma once
// Child processes over posix_spawn: the Processes of every backend on a POSIX system.

#include "base/Scheduler.h"
#include "platform/Processes.h"

#include <cstddef>
#include <map>
#include <memory>

namespace varnok::platform {

// The one implementation, over posix_spawn. A watcher thread per child reads both pipes and reaps
// it; its end waits in an inbox that a scheduler timer (every 20 ms while children run) empties on
// the main thread, so the virtual clock needs no thread of its own.
class PosixProcesses final : public Processes {
public:
    explicit PosixProcesses(Scheduler& scheduler);
    ~PosixProcesses() override;   // end()
    // Kills the groups of every child (reaped or not, a group may still have members) and waits
    // for the watchers. Once.
    void end();
    Id start(const ProcessRequest& request, std::function<void(ProcessEnd)> done) override;
    DetachedStart startDetached(const ProcessRequest& request) override;
    void signal(Id id, int signal) override;
    void abandonPipes(Id id) override;
    bool running(Id id) const override;
    int ownId() const override;
    std::map<std::string, std::string> ownEnvironment() const override;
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
    bool ended_ = false;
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
