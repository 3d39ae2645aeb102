/*
 * Tracks the last foreign application in front and hands the focus back to it. start takes the
 * current front application as a first value and then follows the workspace's notifications,
 * skipping this program's own, so last_ never names this process. restore reads that value, asks
 * the workspace to activate it and polls until it is in front or the tries run out.
 */
#include "app/shell/FrontApp.h"

#include <algorithm>

namespace varnok {

namespace {
FrontApp* sharedInstance = nullptr;
}

FrontApp* FrontApp::shared() { return sharedInstance; }
void FrontApp::install(FrontApp* instance) { sharedInstance = instance; }

FrontApp::FrontApp(platform::Workspace& workspace, Scheduler& scheduler, std::int32_t ownPid)
    : workspace_(workspace), scheduler_(scheduler), ownPid_(ownPid) {}

FrontApp::~FrontApp() {
    guard_.end();
    if (observer_) workspace_.removeObserver(observer_);
    if (sharedInstance == this) sharedInstance = nullptr;
}

bool FrontApp::isOwn(const platform::RunningApp& app) const {
    if (app.pid == ownPid_) return true;
    // The empty check keeps applications without a bundle ID from counting as this program when it
    // has none itself.
    return !workspace_.ownBundleID.empty() && app.bundleID == workspace_.ownBundleID;
}

bool FrontApp::running(const platform::RunningApp& app) const {
    const auto apps = workspace_.runningApplications();
    return std::any_of(apps.begin(), apps.end(), [&](const platform::RunningApp& a) { return a.pid == app.pid; });
}

void FrontApp::start() {
    if (observer_) return;
    if (auto front = workspace_.frontmostApplication(); front && !isOwn(*front)) last_ = *front;
    observer_ = workspace_.observeFrontApplication(guard_.wrap([this](const platform::RunningApp& app) {
        if (isOwn(app)) return;
        last_ = app;
    }));
}

Task<void> FrontApp::restore() {
    auto front = workspace_.frontmostApplication();
    if (!front || !isOwn(*front)) co_return;
    // The remembered application may have quit since, so its pid is looked up among the running
    // ones first.
    if (!last_ || !running(*last_)) co_return;
    // A copy, because the observer can replace last_ while the coroutine sleeps.
    const platform::RunningApp target = *last_;
    workspace_.activate(target.pid, platform::ActivateOption::none);
    // At most 20 sleeps of 0.05 s, so about one second.
    for (int i = 0; i < maxPolls; ++i) {
        auto now = workspace_.frontmostApplication();
        if (now && now->pid == target.pid) co_return;
        try {
            co_await sleep(scheduler_, pollInterval);
        } catch (const Cancelled&) {
            // An interrupted sleep counts as done.
        }
    }
}

} // namespace varnok
