/*
 * Keeps the program's own windows in a map and decides which of them receives an event. Stacking
 * follows the level first and then a counter that grows when a window is added or raised;
 * visibleWindows sorts by both and windowAt tests the pointer in that order. deliver sends key
 * events to the key window, and mouse events to the window that took the press, or else to the one
 * under the pointer. Window handlers may call back in and change the map, so each is copied before
 * it is called.
 */
#include "platform/virtual/VirtualOwnWindows.h"

#include <algorithm>

namespace varnok::platform {

namespace {
// deliver returns false for a type that is neither in this list nor a key event.
bool isMouse(EventType t) {
    switch (t) {
    case EventType::leftMouseDown:
    case EventType::leftMouseUp:
    case EventType::rightMouseDown:
    case EventType::rightMouseUp:
    case EventType::leftMouseDragged:
    case EventType::rightMouseDragged:
    case EventType::otherMouseDown:
    case EventType::otherMouseUp:
    case EventType::otherMouseDragged:
    case EventType::mouseMoved: return true;
    default: return false;
    }
}
bool isDown(EventType t) {
    return t == EventType::leftMouseDown || t == EventType::rightMouseDown || t == EventType::otherMouseDown;
}
bool isUp(EventType t) {
    return t == EventType::leftMouseUp || t == EventType::rightMouseUp || t == EventType::otherMouseUp;
}
} // namespace

OwnWindows::Id VirtualOwnWindows::add(const OwnWindow& window, Handler mouse, Handler key) {
    const Id id = next_++;
    // The values follow the order of Entry's fields, the empty braces being the moved handler, so
    // reordering those fields breaks this line. A new window starts in front within its level.
    windows_[id] = Entry{window, std::move(mouse), std::move(key), {}, ++order_};
    return id;
}

void VirtualOwnWindows::update(Id id, const OwnWindow& window) {
    auto it = windows_.find(id);
    if (it == windows_.end()) return;
    it->second.window = window;
    // Updating a visible window also raises it within its level; its handlers stay as they were.
    if (window.visible) it->second.order = ++order_;
    if (!window.visible && key_ == id) key_.reset();
}

// The resign handler is not called for a removed window. lastDelivered may go on naming it, since
// that id is not cleared.
void VirtualOwnWindows::remove(Id id) {
    windows_.erase(id);
    if (key_ == id) key_.reset();
    if (mouseOwner_ == id) mouseOwner_.reset();
}

void VirtualOwnWindows::makeKey(Id id) {
    if (!windows_.count(id)) return;
    // Making the key window key again does not call its resign handler.
    if (key_ != id) loseKey();
    key_ = id;
}

void VirtualOwnWindows::onResignKey(Id id, std::function<void()> fn) {
    auto it = windows_.find(id);
    if (it != windows_.end()) it->second.resigned = std::move(fn);
}

void VirtualOwnWindows::loseKey() {
    if (!key_) return;
    auto it = windows_.find(*key_);
    // Cleared before the handler runs, so the handler sees no key window and a nested call returns
    // at once.
    key_.reset();
    if (it == windows_.end() || !it->second.resigned) return;
    // The handler may remove the window.
    std::function<void()> fn = it->second.resigned;
    fn();
}

// Gives up the key status quietly; only loseKey calls the resign handler.
void VirtualOwnWindows::resignKey(Id id) {
    if (key_ == id) key_.reset();
}

std::optional<OwnWindow> VirtualOwnWindows::info(Id id) const {
    auto it = windows_.find(id);
    if (it == windows_.end()) return std::nullopt;
    return it->second.window;
}

void VirtualOwnWindows::setFrame(Id id, const Rect& frame) {
    auto it = windows_.find(id);
    if (it == windows_.end()) return;
    it->second.window.frame = frame;
    // The handler may update or close the window: keep the function alive through the call.
    auto moved = it->second.moved;
    if (moved) moved(frame);
}

void VirtualOwnWindows::setFrameHandler(Id id, std::function<void(const Rect& frame)> moved) {
    auto it = windows_.find(id);
    if (it != windows_.end()) it->second.moved = std::move(moved);
}

void VirtualOwnWindows::bringFront(Id id) {
    auto it = windows_.find(id);
    if (it == windows_.end() || !it->second.window.visible) return;
    it->second.order = ++order_;
    // A window that takes no keys is still raised, but the key window stays what it was.
    if (!it->second.window.takesKeys) return;
    if (key_ != id) loseKey();
    key_ = id;
}

void VirtualOwnWindows::setShown(Id id, bool shown) {
    auto it = windows_.find(id);
    // Setting the state it already has neither raises the window nor calls the shown handler.
    if (it == windows_.end() || it->second.window.visible == shown) return;
    it->second.window.visible = shown;
    if (shown) it->second.order = ++order_;
    else if (key_ == id) key_.reset();
    // The owner may update the window from its handler: keep the function alive through the call.
    if (auto handler = it->second.shown) handler(shown);
}

void VirtualOwnWindows::setShownHandler(Id id, std::function<void(bool shown)> handler) {
    if (auto it = windows_.find(id); it != windows_.end()) it->second.shown = std::move(handler);
}

std::vector<OwnWindows::Id> VirtualOwnWindows::visibleTitledWindows() const {
    std::vector<Id> out;
    for (Id id : visibleWindows())
        if (windows_.at(id).window.titled) out.push_back(id);
    return out;
}

const OwnWindow* VirtualOwnWindows::window(Id id) const {
    auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : &it->second.window;
}

std::vector<OwnWindows::Id> VirtualOwnWindows::visibleWindows() const {
    std::vector<Id> out;
    for (const auto& [id, e] : windows_)
        if (e.window.visible) out.push_back(id);
    // A window of level 3 with order 2 comes before one of level 0 with order 9; order decides
    // only within the same level.
    std::sort(out.begin(), out.end(), [&](Id a, Id b) {
        const Entry& x = windows_.at(a);
        const Entry& y = windows_.at(b);
        return x.window.level != y.window.level ? x.window.level > y.window.level : x.order > y.order;
    });
    return out;
}

std::optional<OwnWindows::Id> VirtualOwnWindows::windowAt(Point p) const {
    for (Id id : visibleWindows()) {
        const OwnWindow& w = windows_.at(id).window;
        if (!w.ignoresMouse && w.frame.contains(p)) {
            // Asked only for the frontmost window hit; if that one is covered, the search stops
            // instead of trying the program's windows further back.
            if (coveredAbove && coveredAbove(p, w.level)) return std::nullopt;
            return id;
        }
    }
    return std::nullopt;
}

bool VirtualOwnWindows::deliver(const Event& event) {
    if (event.type == EventType::keyDown || event.type == EventType::keyUp) {
        if (!key_) return false;
        // The handler may close the window: keep the function alive through the call.
        Handler key = windows_.at(*key_).key;
        delivered_ = key_;
        if (key) key(event);
        // The event counts as delivered even when the window has no key handler.
        return true;
    }
    if (!isMouse(event.type)) return false;
    std::optional<Id> target;
    // Once a window has taken a press, drags and the release go to it even outside its frame. A
    // new press is always placed by position.
    if (mouseOwner_ && windows_.count(*mouseOwner_) && !isDown(event.type))
        target = mouseOwner_;
    else
        target = windowAt(event.location);
    if (isDown(event.type)) mouseOwner_ = target;
    // The target is already chosen, so the release still reaches the window that took the press.
    if (isUp(event.type)) mouseOwner_.reset();
    if (!target) {
        // A press outside the program's windows takes the key status only from a window with a
        // resign handler; one without keeps it.
        if (isDown(event.type) && key_ && windows_.count(*key_) && windows_.at(*key_).resigned) loseKey();
        return false;
    }
    Handler mouse = windows_.at(*target).mouse;
    delivered_ = target;
    if (mouse) mouse(event);
    return true;
}

} // namespace varnok::platform
