#pragma once
// The simulated window server's list of the program's own windows, and where their events go.

#include "platform/OwnWindows.h"

#include <map>
#include <vector>

namespace varnok::platform {

class VirtualOwnWindows final : public OwnWindows {
public:
    Id add(const OwnWindow& window, Handler mouse, Handler key) override;
    void update(Id id, const OwnWindow& window) override;
    void remove(Id id) override;
    void makeKey(Id id) override;
    void resignKey(Id id) override;
    std::optional<Id> keyWindow() const override { return key_; }
    void onResignKey(Id id, std::function<void()> fn) override;
    std::optional<Id> topWindowAt(Point p) const override { return windowAt(p); }
    std::optional<OwnWindow> info(Id id) const override;
    void setFrame(Id id, const Rect& frame) override;
    void setFrameHandler(Id id, std::function<void(const Rect& frame)> moved) override;
    void bringFront(Id id) override;
    void setShown(Id id, bool shown) override;
    void setShownHandler(Id id, std::function<void(bool shown)> handler) override;
    std::vector<Id> visibleTitledWindows() const override;

    // Hands the event to the window it reaches; false when it reaches none of them.
    bool deliver(const Event& event);
    // The window the last delivered event reached.
    std::optional<Id> lastDelivered() const { return delivered_; }
    // The window a click at p would reach.
    std::optional<Id> windowAt(Point p) const;
    const OwnWindow* window(Id id) const;
    // Front to back.
    std::vector<Id> visibleWindows() const;
    // Whether another application's window of a higher level covers p there (a floating window):
    // a press there reaches that window rather than the program's own of that level.
    std::function<bool(Point p, int level)> coveredAbove;

private:
    struct Entry {
        OwnWindow window;
        Handler mouse;
        Handler key;
        std::function<void(const Rect&)> moved;
        std::uint64_t order = 0;   // later is in front within a level
        std::function<void()> resigned = {};
        std::function<void(bool)> shown = {};
    };
    void loseKey();
    std::map<Id, Entry> windows_;
    Id next_ = 1;
    std::uint64_t order_ = 0;
    std::optional<Id> key_;
    std::optional<Id> mouseOwner_;
    std::optional<Id> delivered_;
};

} // namespace varnok::platform
