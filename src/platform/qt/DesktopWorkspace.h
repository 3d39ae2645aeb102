#pragma once
// The workspace of a Linux desktop program: the simulated applications for everything that has no
// Linux counterpart (running applications, launches, activation, hiding, the Dock), while a page,
// file or folder with no application named opens with the desktop's default application through
// Qt, handed over as a URL, never as shell text. The simulated workspace still hears of every such
// opening (without opening it again), so that its journal and its file manager follow.

#include "platform/Workspace.h"
#include "platform/virtual/VirtualWorkspace.h"

#include <QUrl>

#include <functional>
#include <memory>

namespace varnok::platform {

class DesktopWorkspace final : public Workspace {
public:
    // open: the desktop's opening of a URL (QDesktopServices::openUrl unless given).
    explicit DesktopWorkspace(VirtualWorkspace& simulated, std::function<bool(const QUrl&)> open = {});
    ~DesktopWorkspace() override;

    // An absolute path becomes a file URL; anything else must read as a web or file URL.
    static QUrl urlOf(const std::string& text);

    std::vector<RunningApp> runningApplications() const override { return simulated_.runningApplications(); }
    std::optional<RunningApp> frontmostApplication() const override { return simulated_.frontmostApplication(); }
    void openApplication(const std::filesystem::path& app, const OpenOptions& options, OpenCompletion completion) override {
        simulated_.openApplication(app, options, std::move(completion));
    }
    void open(const std::vector<std::string>& urls, const std::filesystem::path& app, const OpenOptions& options,
              OpenCompletion completion) override {
        simulated_.open(urls, app, options, std::move(completion));
    }
    // False when the text is no page or file address, or the desktop has nothing for it.
    bool openURL(const std::string& url) override;
    bool activate(std::int32_t pid, ActivateOption option) override { return simulated_.activate(pid, option); }
    bool hide(std::int32_t pid) override { return simulated_.hide(pid); }
    void unhide(std::int32_t pid) override { simulated_.unhide(pid); }
    bool ownHidden() const override { return simulated_.ownHidden(); }
    // The program's titled windows go out of the way and come back; frameless panels stay.
    void hideOwn() override;
    void unhideOwnWithoutActivation() override;
    void activateOwn() override;
    ObserverID observeFrontApplication(std::function<void(const RunningApp&)> observer) override {
        return simulated_.observeFrontApplication(std::move(observer));
    }
    void removeObserver(ObserverID id) override { simulated_.removeObserver(id); }
    bool dockAvailable() const override { return simulated_.dockAvailable(); }
    void sendDockNotification(const std::string& name) override { simulated_.sendDockNotification(name); }

private:
    VirtualWorkspace& simulated_;
    std::function<bool(const QUrl&)> open_;
    struct Hidden;
    std::unique_ptr<Hidden> hidden_;
};

} // namespace varnok::platform
