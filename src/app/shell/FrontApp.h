#pragma once
// Remembers the last other application that came to the front, and gives it the focus back before
// a macro started from a URL, the status menu or the run-by-name panel acts on it.

#include "base/Scheduler.h"
#include "base/Task.h"
#include "base/WeakGuard.h"
#include "platform/Workspace.h"

#include <memory>
#include <optional>

namespace varnok {

class FrontApp {
public:
    static constexpr int maxPolls = 20;
    static constexpr double pollInterval = 0.05;

    // ownPid: this process as the workspace knows it.
    FrontApp(platform::Workspace& workspace, Scheduler& scheduler, std::int32_t ownPid);
    ~FrontApp();
    FrontApp(const FrontApp&) = delete;
    FrontApp& operator=(const FrontApp&) = delete;

    // Production wiring; tests build their own.
    static FrontApp* shared();
    static void install(FrontApp* instance);

    // Starts remembering; a second call does nothing.
    void start();
    bool started() const { return observer_ != 0; }
    const std::optional<platform::RunningApp>& last() const { return last_; }

    // Activates last when this program is in front, then waits at most maxPolls × pollInterval for it
    // to come forward. Never fails.
    Task<void> restore();

private:
    bool isOwn(const platform::RunningApp& app) const;
    bool running(const platform::RunningApp& app) const;

    platform::Workspace& workspace_;
    Scheduler& scheduler_;
    std::int32_t ownPid_;
    std::optional<platform::RunningApp> last_;
    platform::ObserverID observer_ = 0;
    WeakGuard guard_;
};

} // namespace varnok
