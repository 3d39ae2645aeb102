#pragma once
// The pointer of a real X11 desktop, on a connection of its own:
// - global monitors see the pointer over every application: XInput 2 raw motion and buttons on
//   the root window, each told with where the pointer is then (a burst of motions read at once is
//   told as its last);
// - posted mouse events (a macro's clicks) go through XTEST at the global point they name, the
//   pointer moved there first;
// - the pointer's place is the server's.
// Coordinates are the seam's: the primary monitor's top left is the origin.
// No xcb header here.

#include "platform/Events.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace varnok::platform {

class X11Pointer {
public:
    // None without a display, or when the server lacks XInput 2 or XTEST; *why says which.
    static std::unique_ptr<X11Pointer> open(const std::string& display, std::string* why = nullptr);
    ~X11Pointer();
    X11Pointer(const X11Pointer&) = delete;
    X11Pointer& operator=(const X11Pointer&) = delete;

    // The connection's descriptor; the owner pumps when it is readable.
    int fd() const;
    void pump();
    // A round trip (every event the server made before is in), then pump().
    void sync();
    void setPrimaryOrigin(Point rootOrigin);

    Point location() const;
    void warp(Point to);
    // A mouse event at its location: the pointer moves there, then the button or the wheel acts.
    void post(const Event& event);

    std::uint64_t addMonitor(std::uint64_t mask, GlobalMonitor monitor);
    void removeMonitor(std::uint64_t id);

    struct Impl;

private:
    explicit X11Pointer(std::unique_ptr<Impl> d);
    std::unique_ptr<Impl> d_;
};

// The taps of `keys`, with the global monitors of mouse events the pointer's.
class X11PointerTaps final : public EventTaps {
public:
    X11PointerTaps(EventTaps& keys, X11Pointer& pointer) : keys_(keys), pointer_(pointer) {}
    std::unique_ptr<EventTap> createSessionTap(std::uint64_t mask, bool headInsert, bool listenOnly,
                                               TapCallback callback) override {
        return keys_.createSessionTap(mask, headInsert, listenOnly, std::move(callback));
    }
    std::uint64_t addLocalMonitor(std::uint64_t mask, LocalMonitor monitor) override {
        return keys_.addLocalMonitor(mask, std::move(monitor));
    }
    void removeLocalMonitor(std::uint64_t id) override { keys_.removeLocalMonitor(id); }
    // One id for both halves: the pointer's ids are marked.
    std::uint64_t addGlobalMonitor(std::uint64_t mask, GlobalMonitor monitor) override;
    void removeGlobalMonitor(std::uint64_t id) override;
    std::optional<std::vector<std::string>> attachedKeyboards() const override { return keys_.attachedKeyboards(); }

private:
    EventTaps& keys_;
    X11Pointer& pointer_;
    std::map<std::uint64_t, std::pair<std::uint64_t, std::uint64_t>> pairs_;   // id → keys', pointer's
    std::uint64_t next_ = 1;
};

// Keys through `keys`, mouse events, the pointer's place and its moves through the pointer.
class X11PointerPost final : public EventPost {
public:
    X11PointerPost(EventPost& keys, X11Pointer& pointer) : keys_(keys), pointer_(pointer) {}
    std::uint64_t flagsState(SourceState state) const override { return keys_.flagsState(state); }
    void post(const Event& event, PostLocation location) override;
    Point pointerLocation() const override { return pointer_.location(); }
    void warpPointer(Point to) override { pointer_.warp(to); }
    Event keyEvent(SourceState state, std::int64_t keyCode, bool down) const override {
        return keys_.keyEvent(state, keyCode, down);
    }
    bool canPressKey(std::int64_t keyCode) const override { return keys_.canPressKey(keyCode); }
    bool postsKeyboardType() const override { return keys_.postsKeyboardType(); }
    bool postsWholeEvents() const override { return keys_.postsWholeEvents(); }
    bool pasteText(const std::string& text) override { return keys_.pasteText(text); }

private:
    EventPost& keys_;
    X11Pointer& pointer_;
};

} // namespace varnok::platform
