/*
 * Simulates a browser's windows and tabs on top of the simulated accessibility windows. Tabs and
 * the active index are kept in windows_, stacking order and the minimised state in ax_, and the
 * element joins the two, so lookups walk ax_'s list and pick the matching records. Opening
 * addresses adds tabs or a window; ask reads or changes them and answers through the scheduler.
 * Code that changes the active tab of a window that stays open calls retitle, so that the window's
 * title follows the tab.
 */
#include "platform/virtual/VirtualBrowser.h"

#include <algorithm>

namespace varnok::platform {

VirtualBrowser::VirtualBrowser(Scheduler& scheduler, VirtualWorkspace& workspace, VirtualAXWindows& windows)
    : scheduler_(scheduler), workspace_(workspace), ax_(windows) {}

VirtualApp& VirtualBrowser::install() {
    if (VirtualApp* a = workspace_.app(std::string(bundleID))) return *a;
    return workspace_.install(std::string(bundleID), "Google Chrome", "/Applications/Google Chrome.app");
}

std::string VirtualBrowser::titleOf(const std::string& url) const {
    auto it = pageTitles.find(url);
    return it == pageTitles.end() ? url : it->second;
}

void VirtualBrowser::retitle(const Window& w) {
    // The active index must be within the tabs unless there are none, since it is not checked
    // here.
    const std::string title = w.tabs.empty() ? std::string() : w.tabs[w.active].title;
    ax_.edit(w.element, [&](VirtualWindow& v) { v.title = title; });
}

AXElement VirtualBrowser::addWindow(std::vector<Tab> tabs, std::size_t active, Rect frame) {
    VirtualWindow v;
    v.bundleID = std::string(bundleID);
    v.frame = frame;
    Window w{ax_.addWindow(v), std::move(tabs), active};
    // Has to come before retitle, which uses the index as it stands.
    if (w.active >= w.tabs.size()) w.active = 0;
    retitle(w);
    windows_.push_back(w);
    return w.element;
}

// Gives copies, front to back; a caller that wants to change a window must find its record in
// windows_.
std::vector<VirtualBrowser::Window> VirtualBrowser::windows() const {
    std::vector<Window> out;
    for (AXElement e : ax_.windows())
        for (const Window& w : windows_)
            if (w.element == e) out.push_back(w);
    return out;
}

// The frontmost window that is not minimised, or null. The pointer goes into windows_ and holds
// only until a record is added or removed.
VirtualBrowser::Window* VirtualBrowser::front() {
    for (AXElement e : ax_.windows())
        for (Window& w : windows_)
            if (w.element == e && !ax_.window(e)->minimized) return &w;
    return nullptr;
}

void VirtualBrowser::opened(const std::vector<std::string>& urls, const OpenOptions& options) {
    std::vector<Tab> tabs;
    for (const std::string& u : urls) tabs.push_back({u, titleOf(u)});
    const bool newWindow = std::find(options.arguments.begin(), options.arguments.end(), "--new-window") !=
                           options.arguments.end();
    // With no addresses, only --new-window has an effect: it opens a window without tabs.
    if (tabs.empty() && !newWindow) return;
    Window* w = newWindow ? nullptr : front();
    if (!w) {
        addWindow(std::move(tabs), 0);
        return;
    }
    w->tabs.insert(w->tabs.end(), tabs.begin(), tabs.end());
    // The last address opened becomes active: two added to three tabs make index 4 active.
    w->active = w->tabs.size() - 1;
    retitle(*w);
}

void VirtualBrowser::ask(Request request, const std::string& target, std::function<void(const BrowserReply&)> done) {
    // Recorded before anything can stop the request, so one that hangs or fails is listed too.
    requests.push_back(request == Request::focus     ? "focus:" + target
                       : request == Request::closeTab ? std::string("closeTab")
                       : request == Request::url      ? std::string("url")
                                                      : std::string("title"));
    // Here done is never called and no tab changes.
    if (hangs) return;
    BrowserReply reply;
    if (failure) {
        reply.error = failure->first;
        reply.message = failure->second;
    } else if (request == Request::focus) {
        // Stays so when no tab matches, which is an answer and not an error.
        reply.value = "none";
        for (const Window& listed : windows()) {
            // The listed window is a copy of a record in windows_, so this search always finds
            // one.
            auto w = std::find_if(windows_.begin(), windows_.end(), [&](const Window& x) { return x.element == listed.element; });
            // Any part of the address may match; the first such tab of the frontmost matching
            // window wins, minimised windows included.
            auto tab = std::find_if(w->tabs.begin(), w->tabs.end(), [&](const Tab& t) { return t.url.find(target) != std::string::npos; });
            if (tab == w->tabs.end()) continue;
            w->active = static_cast<std::size_t>(tab - w->tabs.begin());
            retitle(*w);
            ax_.perform(w->element, AXName::raise);
            workspace_.bringToFront(std::string(bundleID));
            reply.value = "found";
            break;
        }
    } else if (Window* w = front(); w && !w->tabs.empty()) {
        if (request == Request::closeTab) {
            w->tabs.erase(w->tabs.begin() + static_cast<std::ptrdiff_t>(w->active));
            if (w->tabs.empty()) {
                ax_.close(w->element);
                // Copied out because erasing shifts the records that w points into.
                const AXElement gone = w->element;
                std::erase_if(windows_, [&](const Window& x) { return x.element == gone; });
            } else {
                // Closing the last of three tabs leaves two, and index 2 becomes 1; closing an
                // earlier one keeps the index, which then means the next tab.
                w->active = std::min(w->active, w->tabs.size() - 1);
                retitle(*w);
            }
        } else {
            reply.value = request == Request::url ? w->tabs[w->active].url : w->tabs[w->active].title;
        }
    }
    // The changes above are made before the answer is posted, and the reply is copied into the
    // job, so later changes do not alter it.
    scheduler_.post([done = std::move(done), reply] {
        if (done) done(reply);
    });
}

} // namespace varnok::platform
