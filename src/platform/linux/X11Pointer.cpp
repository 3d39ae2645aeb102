/*
 * Watches and drives the X pointer over a connection of its own. Raw XInput 2 events come in
 * through pump(), which turns them into Event values for the monitors whose mask has the type;
 * post() goes the other way, faking input through XTEST. Both directions share the origin that
 * maps root coordinates to the program's, and the held buttons decide whether a motion is told as
 * a move or a drag. The two classes at the end join this with a keyboard counterpart, splitting
 * masks and events between them.
 */
#include "platform/linux/X11Pointer.h"

#include "platform/linux/XcbCalls.h"

#include <xcb/xcb.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace varnok::platform {

namespace {

constexpr std::uint64_t kPointerMask =
    eventMaskBit(EventType::leftMouseDown) | eventMaskBit(EventType::leftMouseUp) | eventMaskBit(EventType::rightMouseDown) |
    eventMaskBit(EventType::rightMouseUp) | eventMaskBit(EventType::mouseMoved) | eventMaskBit(EventType::leftMouseDragged) |
    eventMaskBit(EventType::rightMouseDragged) | eventMaskBit(EventType::scrollWheel) |
    eventMaskBit(EventType::otherMouseDown) | eventMaskBit(EventType::otherMouseUp) |
    eventMaskBit(EventType::otherMouseDragged);

// Set in every id the taps hand out, so none of them can be 0, the answer for no monitor.
constexpr std::uint64_t kMark = std::uint64_t{1} << 48;

} // namespace

struct X11Pointer::Impl {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    std::uint8_t xiOpcode = 0;
    // Subtracted from root coordinates on the way in, added on the way out: with an origin of
    // 1920, 0 the root point 2000, 50 is 80, 50.
    double originX = 0, originY = 0;
    std::uint32_t buttons = 0;   // held, bit n for button n
    std::map<std::uint64_t, std::pair<std::uint64_t, GlobalMonitor>> monitors;
    std::uint64_t next = 1;

    ~Impl() {
        if (c) xcb_disconnect(c);
    }

    // Costs a round trip on each call, since raw events do not say where the pointer is on the
    // screen. A failed query gives the default Point.
    Point location() const {
        Point p;
        if (auto* r = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr)) {
            p = {double(r->root_x) - originX, double(r->root_y) - originY};
            std::free(r);
        }
        return p;
    }

    EventType moveType() const {
        if (buttons & (1u << 1)) return EventType::leftMouseDragged;
        if (buttons & (1u << 3)) return EventType::rightMouseDragged;
        if (buttons & (1u << 2)) return EventType::otherMouseDragged;
        return EventType::mouseMoved;
    }

    // X numbers the middle button 2 and the side ones from 8; the seam counts left 0, right 1, middle 2.
    static std::int64_t macButton(std::uint32_t x) { return x == 1 ? 0 : x == 3 ? 1 : x == 2 ? 2 : std::int64_t(x) - 5; }
    // The reverse of macButton: 3 becomes 8 and 4 becomes 9, the side buttons.
    static std::uint8_t xButton(std::int64_t mac) { return std::uint8_t(mac == 0 ? 1 : mac == 1 ? 3 : mac == 2 ? 2 : mac + 5); }

    static std::optional<EventType> buttonType(std::uint32_t button, bool down) {
        switch (button) {
        case 1: return down ? EventType::leftMouseDown : EventType::leftMouseUp;
        case 3: return down ? EventType::rightMouseDown : EventType::rightMouseUp;
        // A wheel step arrives as a press and a release; counting only the press keeps it one
        // step.
        case 4: case 5: case 6: case 7: return down ? std::optional(EventType::scrollWheel) : std::nullopt;
        default: return down ? EventType::otherMouseDown : EventType::otherMouseUp;
        }
    }

    void tell(Event e) {
        const std::uint64_t bit = eventMaskBit(e.type);
        // Copied before the calls, so a monitor may add or remove monitors while it runs without
        // upsetting the loop. One removed during the round is still called in it.
        std::vector<GlobalMonitor> them;
        for (auto& [id, m] : monitors)
            if (m.first & bit) them.push_back(m.second);
        for (auto& m : them) m(e);
    }

    // moved carries an untold motion from event to event, so a run of motions costs one location
    // query and is told once.
    void handle(xcb_generic_event_t* ev, bool& moved) {
        if ((ev->response_type & 0x7f) != XCB_GE_GENERIC) return;
        auto* ge = reinterpret_cast<xcb_ge_generic_event_t*>(ev);
        if (ge->extension != xiOpcode) return;
        if (ge->event_type == XCB_INPUT_RAW_MOTION) {
            moved = true;
            return;
        }
        if (ge->event_type != XCB_INPUT_RAW_BUTTON_PRESS && ge->event_type != XCB_INPUT_RAW_BUTTON_RELEASE) return;
        const bool down = ge->event_type == XCB_INPUT_RAW_BUTTON_PRESS;
        const std::uint32_t button = reinterpret_cast<xcb_input_raw_button_press_event_t*>(ev)->detail;
        // The motion before a button comes before it.
        if (moved) tellMove();
        moved = false;
        // Updated after the motion above is told: a move followed by a left press is told as
        // mouseMoved, then leftMouseDown, and only later motion as a drag. The bound keeps the
        // shift within 32 bits.
        if (button < 32) buttons = down ? buttons | (1u << button) : buttons & ~(1u << button);
        const auto type = buttonType(button, down);
        if (!type) return;
        Event e;
        e.type = *type;
        e.location = location();
        e.mouseButton = macButton(button);
        if (*type == EventType::scrollWheel) {
            // macButton would make -1 of button 4, so the wheel takes 0. Button 4 becomes 1 line
            // and 5 becomes -1; 6 and 7 do the same horizontally.
            e.mouseButton = 0;
            e.scrollHorizontal = button >= 6;
            e.scrollLines = (button == 4 || button == 6) ? 1 : -1;
        }
        tell(e);
    }

    void tellMove() {
        Event e;
        e.type = moveType();
        e.location = location();
        tell(e);
    }

    void fake(std::uint8_t type, std::uint8_t detail, std::int16_t x = 0, std::int16_t y = 0) {
        xcb_test_fake_input(c, type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? root : XCB_NONE, x, y, 0);
    }
    void moveTo(Point p) {
        fake(XCB_MOTION_NOTIFY, 0, std::int16_t(std::lround(p.x + originX)), std::int16_t(std::lround(p.y + originY)));
    }
};

// On any failure the half-filled Impl goes out of scope and closes its connection. why may be
// null.
std::unique_ptr<X11Pointer> X11Pointer::open(const std::string& display, std::string* why) {
    auto d = std::make_unique<Impl>();
    auto fail = [why](const char* reason) {
        if (why) *why = reason;
        return nullptr;
    };
    xcb_screen_t* screen = nullptr;
    if (!(d->c = xcb::connect(display, &screen))) return fail("no X display");
    d->root = screen->root;
    const auto* xi = xcb_get_extension_data(d->c, &xcb_input_id);
    const auto* test = xcb_get_extension_data(d->c, &xcb_test_id);
    if (!xi || !xi->present) return fail("the X server has no XInput 2");
    if (!test || !test->present) return fail("the X server has no XTEST");
    auto* version = xcb_input_xi_query_version_reply(d->c, xcb_input_xi_query_version(d->c, 2, 0), nullptr);
    const bool two = version && version->major_version >= 2;
    std::free(version);
    if (!two) return fail("the X server has no XInput 2");
    d->xiOpcode = xi->major_opcode;
    // The request expects the mask word right behind its head, whose 1 is the mask's length in
    // 32-bit words.
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t mask;
    } raw{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
          XCB_INPUT_XI_EVENT_MASK_RAW_MOTION | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE};
    xcb_input_xi_select_events(d->c, d->root, 1, &raw.head);
    xcb_flush(d->c);
    return std::unique_ptr<X11Pointer>(new X11Pointer(std::move(d)));
}

X11Pointer::X11Pointer(std::unique_ptr<Impl> d) : d_(std::move(d)) {}
X11Pointer::~X11Pointer() = default;

int X11Pointer::fd() const { return xcb_get_file_descriptor(d_->c); }

void X11Pointer::pump() {
    bool moved = false;
    while (xcb_generic_event_t* ev = xcb_poll_for_event(d_->c)) {
        d_->handle(ev, moved);
        std::free(ev);
    }
    if (moved) d_->tellMove();
}

// The reply comes after the events the server had already sent this connection, so pump() finds
// them in the queue.
void X11Pointer::sync() {
    std::free(xcb_get_input_focus_reply(d_->c, xcb_get_input_focus(d_->c), nullptr));
    pump();
}

void X11Pointer::setPrimaryOrigin(Point rootOrigin) {
    d_->originX = rootOrigin.x;
    d_->originY = rootOrigin.y;
}

Point X11Pointer::location() const { return d_->location(); }

void X11Pointer::warp(Point to) {
    xcb_warp_pointer(d_->c, XCB_NONE, d_->root, 0, 0, 0, 0, std::int16_t(std::lround(to.x + d_->originX)),
                     std::int16_t(std::lround(to.y + d_->originY)));
    xcb_flush(d_->c);
}

void X11Pointer::post(const Event& event) {
    Impl& d = *d_;
    std::optional<std::pair<std::uint8_t, bool>> button;   // the X button, down
    switch (event.type) {
    case EventType::leftMouseDown: button = {1, true}; break;
    case EventType::leftMouseUp: button = {1, false}; break;
    case EventType::rightMouseDown: button = {3, true}; break;
    case EventType::rightMouseUp: button = {3, false}; break;
    // At least 2, so that an other-button event left at 0 or 1 presses the middle button, not the
    // left or right.
    case EventType::otherMouseDown: button = {Impl::xButton(std::max<std::int64_t>(2, event.mouseButton)), true}; break;
    case EventType::otherMouseUp: button = {Impl::xButton(std::max<std::int64_t>(2, event.mouseButton)), false}; break;
    case EventType::scrollWheel: break;
    case EventType::mouseMoved:
    case EventType::leftMouseDragged:
    case EventType::rightMouseDragged:
    case EventType::otherMouseDragged: break;
    default: return;
    }
    // First the place, then the button, so the press lands at the event's location. Moves and
    // drags need no more: a button posted earlier is still down and makes the motion a drag.
    d.moveTo(event.location);
    if (button) {
        d.fake(button->second ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, button->first);
    } else if (event.type == EventType::scrollWheel && event.scrollLines != 0) {
        const std::uint8_t b = event.scrollHorizontal ? (event.scrollLines > 0 ? 6 : 7) : (event.scrollLines > 0 ? 4 : 5);
        // The wheel is buttons here, one click a line: scrollLines of -3 sends three press and
        // release pairs of button 5.
        for (int i = 0; i < std::abs(event.scrollLines); ++i) {
            d.fake(XCB_BUTTON_PRESS, b);
            d.fake(XCB_BUTTON_RELEASE, b);
        }
    }
    xcb_flush(d.c);
}

// Ids start at 1 and count up, which leaves 0 for none in the taps' pairs.
std::uint64_t X11Pointer::addMonitor(std::uint64_t mask, GlobalMonitor monitor) {
    const auto id = d_->next++;
    d_->monitors[id] = {mask, std::move(monitor)};
    return id;
}

void X11Pointer::removeMonitor(std::uint64_t id) { d_->monitors.erase(id); }

// ---- the taps and the posts -----------------------------------------------------------------------

std::uint64_t X11PointerTaps::addGlobalMonitor(std::uint64_t mask, GlobalMonitor monitor) {
    // The keyboard side gets a copy, since the pointer side takes the monitor by move afterwards.
    // A side whose part of the mask is empty is not asked and stays 0.
    const std::uint64_t keys = mask & ~kPointerMask ? keys_.addGlobalMonitor(mask & ~kPointerMask, monitor) : 0;
    const std::uint64_t pointer = mask & kPointerMask ? pointer_.addMonitor(mask & kPointerMask, std::move(monitor)) : 0;
    if (!keys && !pointer) return 0;
    const auto id = kMark | next_++;
    pairs_[id] = {keys, pointer};
    return id;
}

void X11PointerTaps::removeGlobalMonitor(std::uint64_t id) {
    const auto it = pairs_.find(id);
    if (it == pairs_.end()) return;
    if (it->second.first) keys_.removeGlobalMonitor(it->second.first);
    if (it->second.second) pointer_.removeMonitor(it->second.second);
    pairs_.erase(it);
}

void X11PointerPost::post(const Event& event, PostLocation location) {
    if (event.type == EventType::keyDown || event.type == EventType::keyUp || event.type == EventType::flagsChanged ||
        event.type == EventType::systemDefined) {
        keys_.post(event, location);
        return;
    }
    // location is dropped here: a pointer event goes in at the X server whatever it says.
    pointer_.post(event);
}

} // namespace varnok::platform
