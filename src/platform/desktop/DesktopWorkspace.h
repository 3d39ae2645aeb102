#pragma once
// The workspace of a Linux desktop program: the simulated applications for everything that has no
// Linux counterpart (running applications, launches, activation, the Dock), while a file or web
// address with no application named opens with the desktop's default application through Qt,
// handed over as a URL, never as shell text.

#include "platform/virtual/VirtualWorkspace.h"

namespace varnok::platform {

class DesktopWorkspace final : public Workspace {
public:
    explicit DesktopWorkspace(VirtualWorkspace& simulated) : simulated_(simulated) { ownBundleID = simulated.ownBundleID; }

    std::vector<RunningApp> runningApplications() const override { return simulated_.runningApplications(); }
    std::optional<RunningApp> frontmostApplication() const override { return simulated_.frontmostApplication(); }
    void openApplication(const std::filesystem::path& app, const OpenOptions& options, OpenCompletion completion) override {
        simulated_.openApplication(app, options, std::move(completion));
    }
    void open(const std::vector<std::string>& urls, const std::filesystem::path& app, const OpenOptions& options,
              OpenCompletion completion) override {
        simulated_.open(urls, app, options, std::move(completion));
    }
    // False when the text is no URL or the desktop has nothing for it.
    bool openURL(const std::string& url) override;
    bool activate(std::int32_t pid, ActivateOption option) override { return simulated_.activate(pid, option); }
    ObserverID observeFrontApplication(std::function<void(const RunningApp&)> observer) override {
        return simulated_.observeFrontApplication(std::move(observer));
    }
    void removeObserver(ObserverID id) override { simulated_.removeObserver(id); }
    bool dockAvailable() const override { return simulated_.dockAvailable(); }
    void sendDockNotification(const std::string& name) override { simulated_.sendDockNotification(name); }

private:
    VirtualWorkspace& simulated_;
};

} // namespace varnok::platform
