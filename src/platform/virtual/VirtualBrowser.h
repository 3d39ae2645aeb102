#pragma once
// The simulated desktop's Google Chrome ("com.google.Chrome"): windows of tabs (address, title),
// each window one accessibility window titled by its active tab. Opening addresses with it adds
// them as tabs of its front window (a new window when it has none); "--new-window" and addresses
// in the opening arguments make a new window of them. Its scripting answers on a later turn, or
// fails with a number (−1743 when the program may not drive it), or never answers.

#include "platform/Browser.h"
#include "platform/virtual/VirtualAXWindows.h"
#include "platform/virtual/VirtualWorkspace.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace varnok::platform {

class VirtualBrowser final : public Browser {
public:
    struct Tab {
        std::string url;
        std::string title;
        bool operator==(const Tab&) const = default;
    };
    struct Window {
        AXElement element;
        std::vector<Tab> tabs;
        std::size_t active = 0;
    };

    VirtualBrowser(Scheduler& scheduler, VirtualWorkspace& workspace, VirtualAXWindows& windows);

    bool available() const override { return true; }
    void ask(Request request, const std::string& target, std::function<void(const BrowserReply&)> done) override;

    // Installs the browser (not running) at its usual place.
    VirtualApp& install();
    // A window of tabs in front of the others; the browser should be running.
    AXElement addWindow(std::vector<Tab> tabs, std::size_t active = 0, Rect frame = {80, 60, 1100, 760});
    // Front to back.
    std::vector<Window> windows() const;
    // What the workspace handed over when opening it: the addresses (those given as launch
    // arguments too), and the options ("--new-window" among the arguments).
    void opened(const std::vector<std::string>& urls, const OpenOptions& options);

    // Titles the simulated pages carry; an address not listed is its own title.
    std::map<std::string, std::string> pageTitles;
    // Every request fails with this number and message.
    std::optional<std::pair<std::int32_t, std::string>> failure;
    bool hangs = false;
    std::vector<std::string> requests;   // "focus:TARGET", "closeTab", "url", "title"

private:
    Window* front();
    void retitle(const Window& w);
    std::string titleOf(const std::string& url) const;

    Scheduler& scheduler_;
    VirtualWorkspace& workspace_;
    VirtualAXWindows& ax_;
    std::vector<Window> windows_;
};

} // namespace varnok::platform
