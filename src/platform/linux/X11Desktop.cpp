/*
 * Opens and tears down the X connection behind a session, and turns the events arriving on it into
 * calls on the rest of the session's implementation. Opening checks the server's extensions, finds
 * the keyboards, selects events, creates two tiny windows and starts the two clipboard workers,
 * then makes a first round trip. After that the owner pumps: pump() reads the connection,
 * pumpQueued() takes only what libxcb already holds, and both pass the events through drain() to
 * Impl::handle(), which sorts them by type. Raw key events come first in the key handling, and
 * core key events are matched against those already recorded. Ending undoes the changes on the
 * server while the connection is still open.
 */
#include "platform/linux/X11Desktop.h"

#include "platform/linux/X11SessionImpl.h"

#include <xcb/xcb.h>
#include <xcb/xinput.h>
// The header names a member "explicit".
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xcb/xtest.h>

#include <cstdlib>
#include <string>
#include <utility>

namespace varnok::platform {

void X11Session::Impl::roundTrip() {
    xcb::roundTrip(c);
    if (onQueued) onQueued();
}

void X11Session::Impl::handle(xcb_generic_event_t* ev) {
    // The keymap gets the first look, and an event it claims goes no further. A stub session never
    // opens a keymap, hence the null check.
    if (typing && typing->handle(ev)) return;
    // The top bit marks an event sent by a client. Masking it lets a sent client message, 33 + 128
    // = 161, match XCB_CLIENT_MESSAGE (33) below.
    const std::uint8_t type = ev->response_type & 0x7f;
    if (type == XCB_GE_GENERIC) {
        auto* ge = reinterpret_cast<xcb_ge_generic_event_t*>(ev);
        // All extensions share the generic event type, so event_type means something only once the
        // extension is known to be XInput.
        if (ge->extension != xiOpcode) return;
        if (ge->event_type == XCB_INPUT_RAW_MOTION) {
            // Only a flag is set here; drain() calls hoverMoved() once, after the whole queue.
            motionPending = true;
            return;
        }
        if (ge->event_type == XCB_INPUT_HIERARCHY) {
            if (typing) typing->keyboardsChanged();
            return;
        }
        if (ge->event_type == XCB_INPUT_RAW_KEY_PRESS || ge->event_type == XCB_INPUT_RAW_KEY_RELEASE) {
            auto* raw = reinterpret_cast<xcb_input_raw_key_press_event_t*>(ev);
            // While the keyboard is held, its grab and the root window both bring each event.
            const RawId id{raw->time, raw->detail, raw->full_sequence, ge->event_type, raw->sourceid};
            // Only the last raw event is remembered, so a copy is dropped when it directly follows
            // its twin.
            if (id == lastRawId) return;
            lastRawId = id;
            const bool press = ge->event_type == XCB_INPUT_RAW_KEY_PRESS;
            // A ring: the running count modulo the size picks the slot, so the newest entry
            // overwrites the oldest. It is filled before rawKey() so that the core event of the
            // same key finds its raw one in rawSeen().
            seenRaw[nextSeen++ % seenRaw.size()] = {raw->time, std::uint8_t(raw->detail), press};
            lastRawXtest = raw->sourceid == xtestKeyboard;
            const bool own = ownPost(raw->full_sequence, raw->sourceid);
            // The fourth argument is wider than own: a key from the XTEST keyboard that ownPost()
            // does not recognise sets it while own stays false.
            rawKey(std::uint8_t(raw->detail), press, own, own || raw->sourceid == xtestKeyboard,
                   caught(raw->full_sequence));
        }
        return;
    }
    switch (type) {
    case XCB_BUTTON_PRESS: buttonPress(*reinterpret_cast<xcb_button_press_event_t*>(ev)); break;
    case XCB_BUTTON_RELEASE: buttonRelease(*reinterpret_cast<xcb_button_release_event_t*>(ev)); break;
    case XCB_MOTION_NOTIFY: pointerMoved(*reinterpret_cast<xcb_motion_notify_event_t*>(ev)); break;
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE: {
        auto* k = reinterpret_cast<xcb_key_press_event_t*>(ev);
        const bool down = type == XCB_KEY_PRESS;
        if (!rawSeen(k->time, k->detail, down)) {
            keyWithoutRaw(k->detail, down, ev->full_sequence);
            break;
        }
        if (down) {
            corePress(k->detail, k->state);
            // Sent at once instead of at the end of drain(), since a keyboard frozen by a grab
            // stays so until the server hears the decision.
            flush();
        }
        break;
    }
    case XCB_MAPPING_NOTIFY: keymapChanged(); break;
    case XCB_CLIENT_MESSAGE: {
        auto* m = reinterpret_cast<xcb_client_message_event_t*>(ev);
        if (m->window != clip.window || m->type != clipNews) break;
        // Both workers send their news to the same window, so only this word tells them apart;
        // whatever is not PRIMARY counts as the clipboard's.
        const int worker = m->data.data32[1] == XCB_ATOM_PRIMARY ? 1 : 0;
        if (m->data.data32[0] == X11ClipWorker::ready) clipReady(worker);
        else clipDone(worker);
        break;
    }
    case XCB_PROPERTY_NOTIFY: {
        auto* p = reinterpret_cast<xcb_property_notify_event_t*>(ev);
        if (p->window == root && p->atom == activeWindow && onFront) onFront();
        if (p->window == root && p->atom == clientStacking && clientStacking && onClients) onClients();
        break;
    }
    default: break;
    }
}

std::unique_ptr<X11Session> X11Session::open(const std::string& display, std::string* why) {
    auto d = std::make_unique<Impl>();
    int screen = 0;
    d->c = xcb_connect(display.empty() ? nullptr : display.c_str(), &screen);
    auto fail = [&](const char* text) -> std::unique_ptr<X11Session> {
        if (why) *why = text;
        return nullptr;
    };
    if (!d->c || xcb_connection_has_error(d->c)) return fail("no X display");
    const xcb_setup_t* setup = xcb_get_setup(d->c);
    auto it = xcb_setup_roots_iterator(setup);
    // xcb_connect() stored the display string's screen number: ":0.1" gives 1, so the loop steps
    // once and the second screen's root is taken.
    for (int i = 0; i < screen && it.rem; ++i) xcb_screen_next(&it);
    d->root = it.data->root;
    d->minCode = setup->min_keycode;
    d->maxCode = setup->max_keycode;

    const xcb_query_extension_reply_t* xi = xcb_get_extension_data(d->c, &xcb_input_id);
    if (!xi || !xi->present) return fail("the X server has no XInput 2");
    // XInput 2 wants the client's version announced before its other requests. A failed query
    // gives null and counts as too old; 2.1 is refused, 2.2 and 3.0 pass.
    auto* version = xcb_input_xi_query_version_reply(d->c, xcb_input_xi_query_version(d->c, 2, 2), nullptr);
    const bool recent = version && (version->major_version > 2 || (version->major_version == 2 && version->minor_version >= 2));
    std::free(version);
    if (!recent) return fail("the X server has no XInput 2.2");
    d->xiOpcode = xi->major_opcode;
    const xcb_query_extension_reply_t* test = xcb_get_extension_data(d->c, &xcb_test_id);
    if (!test || !test->present) return fail("the X server has no XTEST");

    // The mask must lie directly behind the head: the request sends the head and as many 32-bit
    // words as its length field says, here 1, as one run of memory.
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t mask;
    } raw{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
          XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE};
    xcb_input_xi_select_events(d->c, d->root, 1, &raw.head);
    // Keyboards that come or go may bring keymaps of their own (X11Keymap's copies).
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t mask;
    } hierarchy{{XCB_INPUT_DEVICE_ALL, 1}, XCB_INPUT_XI_EVENT_MASK_HIERARCHY};
    xcb_input_xi_select_events(d->c, d->root, 1, &hierarchy.head);
    // The keyboard paired with this client's pointer, which its core requests act on.
    if (auto* cp = xcb_input_xi_get_client_pointer_reply(d->c, xcb_input_xi_get_client_pointer(d->c, XCB_NONE), nullptr)) {
        if (auto* r = xcb_input_xi_query_device_reply(d->c, xcb_input_xi_query_device(d->c, cp->deviceid), nullptr)) {
            // The client pointer is a master pointer, and a master's attachment is the master it
            // is paired with, here the keyboard.
            if (auto it = xcb_input_xi_query_device_infos_iterator(r); it.rem) d->keyboard = it.data->attachment;
            std::free(r);
        }
        std::free(cp);
    }
    // XI 2 names no XTEST device as such; the server names each master's after it.
    if (auto* r = xcb_input_xi_query_device_reply(d->c, xcb_input_xi_query_device(d->c, XCB_INPUT_DEVICE_ALL), nullptr)) {
        for (auto it = xcb_input_xi_query_device_infos_iterator(r); it.rem; xcb_input_xi_device_info_next(&it)) {
            const std::string name(xcb_input_xi_device_info_name(it.data), it.data->name_len);
            // A slave's attachment is its master, so among several masters' XTEST keyboards only
            // the one below d->keyboard matches.
            if (it.data->type == XCB_INPUT_DEVICE_TYPE_SLAVE_KEYBOARD && it.data->attachment == d->keyboard &&
                name.ends_with(" XTEST keyboard"))
                d->xtestKeyboard = it.data->deviceid;
        }
        std::free(r);
    }
    // Unlike XInput and XTEST, missing XKB does not fail the opening; xkb records the answer.
    if (auto* r = xcb_xkb_use_extension_reply(d->c, xcb_xkb_use_extension(d->c, 1, 0), nullptr)) {
        d->xkb = r->supported;
        std::free(r);
    }
    d->typing = X11Keymap::open(d->c);
    // Setting the event mask replaces this client's earlier one on the window, so any further core
    // event wanted from the root belongs in this same value.
    const std::uint32_t rootEvents = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(d->c, d->root, XCB_CW_EVENT_MASK, &rootEvents);
    d->display = display.empty() && std::getenv("DISPLAY") ? std::getenv("DISPLAY") : display;
    d->clientStacking = d->atom("_NET_CLIENT_LIST_STACKING");
    d->activeWindow = d->atom("_NET_ACTIVE_WINDOW");
    d->wmPid = d->atom("_NET_WM_PID");
    d->capsRecord = d->atom(kCapsRecord);
    d->clipNews = d->atom("_VARNOK_CLIP_NEWS");
    d->clip.window = xcb_generate_id(d->c);
    xcb_create_window(d->c, 0, d->clip.window, d->root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    d->holdWindow = xcb_generate_id(d->c);
    const std::uint32_t unmanaged = 1;   // override-redirect: no window manager frames it
    xcb_create_window(d->c, 0, d->holdWindow, d->root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &unmanaged);
    xcb_map_window(d->c, d->holdWindow);   // a grab needs a viewable window
    // The windows' creation must leave this connection's buffer before the workers start, since
    // they use connections of their own and are given clip.window.
    xcb_flush(d->c);
    d->clipWorker = X11ClipWorker::start(display, d->c, d->clip.window);
    d->primaryWorker = X11ClipWorker::start(display, d->c, d->clip.window, "PRIMARY");
    d->findSpares();
    auto session = std::unique_ptr<X11Session>(new X11Session(std::move(d)));
    // Makes sure the server has processed the setup requests, and handles the events they caused,
    // before the caller gets the session.
    session->sync();
    return session;
}

X11Session::X11Session(std::unique_ptr<Impl> d) : d_(std::move(d)) {}

X11Session::~X11Session() { end(); }

void X11Session::end() {
    Impl& d = *d_;
    // A stub has no server to give anything back to; for a real session the exchange makes a
    // second call, such as the destructor's, do nothing.
    if (d.stub || std::exchange(ended_, true)) return;
    d.ungrabKeyboard();
    d.applyGrab();
    xcb_ungrab_key(d.c, XCB_GRAB_ANY, d.root, XCB_MOD_MASK_ANY);
    xcb_ungrab_button(d.c, XCB_BUTTON_INDEX_ANY, d.root, XCB_MOD_MASK_ANY);
    if (d.capsMapped) mapCapsToF18(false);
    d.unbindSpares();
    // The workers were started with d.c as their session connection, so they go while it is still
    // open.
    d.clipWorker.reset();
    d.primaryWorker.reset();
    // The requests above are only buffered until sent; waiting for an answer proves that the
    // server has carried them out before the connection can close.
    d.roundTrip();
}

int X11Session::fd() const { return xcb_get_file_descriptor(d_->c); }

std::uint64_t X11Session::keymapLoads() const { return d_->typing ? d_->typing->loads() : 0; }

namespace {

// Handles first and every event queued behind it, then sends what is waiting.
void drain(X11Session::Impl& d, xcb_generic_event_t* first) {
    // depth is raised only around the loop's own steps: entered at 0, it is 1 while the next event
    // is fetched and 0 again inside handle(), whereas pumping stays true for the whole loop. With
    // a null first the loop is skipped, but hoverMoved() and flush() still run.
    ++d.depth;
    d.pumping = true;
    for (xcb_generic_event_t* ev = first; ev; ev = xcb_poll_for_queued_event(d.c)) {
        --d.depth;
        d.handle(ev);
        ++d.depth;
        // libxcb hands over ownership of each event, so handle() must not keep a pointer into it.
        std::free(ev);
    }
    --d.depth;
    d.pumping = false;
    d.hoverMoved();
    d.flush();
}

} // namespace

void X11Session::pump() {
    // One read of the connection a pump: whatever comes later makes it readable again.
    drain(*d_, xcb_poll_for_event(d_->c));
}

void X11Session::pumpQueued() {
    // With nothing queued this skips drain() altogether, and so its hoverMoved() and flush(),
    // which pump() runs each time.
    if (xcb_generic_event_t* ev = xcb_poll_for_queued_event(d_->c)) drain(*d_, ev);
}

void X11Session::sync() {
    // Bypasses Impl::roundTrip() and its onQueued call, because the pump() below already handles
    // whatever this queued.
    xcb::roundTrip(d_->c);
    pump();
}

bool X11Session::asciiInput() const { return !d_->typing || d_->typing->asciiCapable(); }

std::uint8_t X11Session::placeOf(std::int64_t keyCode) {
    static const std::array<std::uint8_t, 512> table = [] {
        std::array<std::uint8_t, 512> t{};
        // Counting down lets the lowest X code win when several share one virtual key code, as it
        // is written last. Untouched entries stay 0, which is no valid X key code since those
        // start at 8.
        for (int x = 255; x >= 8; --x)
            if (auto mac = QtKeyEvents::keyCodeForXkb(std::uint32_t(x)); mac && *mac >= 0 && *mac < 512)
                t[std::size_t(*mac)] = std::uint8_t(x);
        return t;
    }();
    return keyCode >= 0 && keyCode < 512 ? table[std::size_t(keyCode)] : 0;
}

std::unique_ptr<X11Session> X11Session::openStub(int fd) {
    auto d = std::make_unique<Impl>();
    d->c = xcb_connect_to_fd(fd, nullptr);
    if (!d->c || xcb_connection_has_error(d->c)) return nullptr;
    d->stub = true;
    d->root = 1;
    // The query goes out when an extension is first asked for, so these two lines fix the order in
    // which the stub's prepared answers are consumed.
    const xcb_query_extension_reply_t* xi = xcb_get_extension_data(d->c, &xcb_input_id);
    const xcb_query_extension_reply_t* test = xcb_get_extension_data(d->c, &xcb_test_id);
    if (!xi || !xi->present || !test || !test->present) return nullptr;
    d->xiOpcode = xi->major_opcode;
    // The US keymap: each key's keysym, its shifted one where the US keyboard has one.
    static const char* const shiftedDigits = ")!@#$%^&*(";
    d->perCode = 2;
    d->keymap.assign(std::size_t(d->maxCode - d->minCode + 1) * 2, 0);
    for (std::int64_t mac = 0; mac < 128; ++mac) {
        const std::uint8_t code = placeOf(mac);
        const xcb_keysym_t sym = keysymOf(mac);
        if (!code || !sym) continue;
        // Two slots a key, plain then shifted: with a minCode of 8, code 38 fills slots 60 and 61.
        const std::size_t at = std::size_t(code - d->minCode) * 2;
        d->keymap[at] = sym;
        if (sym >= 'a' && sym <= 'z') d->keymap[at + 1] = sym - 0x20;
        // The digit's value is the index into the string: '2' gives '@' and '0' gives ')'.
        if (sym >= '0' && sym <= '9') d->keymap[at + 1] = xcb_keysym_t(shiftedDigits[sym - '0']);
    }
    // The table built here counts as current, so it need not be fetched from the stub, which could
    // not answer.
    d->keymapStale = false;
    d->indexKeymap();
    d->findSpares();
    // No sync() as in open(): the round trip would wait for an answer the stub does not give.
    return std::unique_ptr<X11Session>(new X11Session(std::move(d)));
}

void X11Session::setPrimaryOrigin(Point rootOrigin) {
    d_->originX = rootOrigin.x;
    d_->originY = rootOrigin.y;
}

void X11Session::setKeyboardType(std::int64_t type) { d_->keyboardType = type; }

} // namespace varnok::platform
