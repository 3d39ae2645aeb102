#pragma once
// The X calls every part of the X11 backend makes alike, each waiting for its reply.

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace varnok::platform::xcb {

// 0 when the server gives no atom (the connection broke).
inline xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : 0;
    std::free(r);
    return a;
}

// Returns once the server has handled every request sent before it.
inline void roundTrip(xcb_connection_t* c) { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

// Spares a connection that reads no keymap the two mapping notices the server sends every client
// that knows no XKB each time keys come from another keyboard than the last (every key the program
// posts among the user's, twice): a client that has said it knows XKB and asked for none of its
// notices gets none. In X11Keymap.cpp, which has the XKB header.
void spareKeymapNotices(xcb_connection_t* c);

// A connection to the display (the environment's when empty) and its default screen; the
// connection is null when none could be made (a broken one is disconnected). It reads no keymap.
inline xcb_connection_t* connect(const std::string& display, xcb_screen_t** screen) {
    int number = 0;
    xcb_connection_t* c = xcb_connect(display.empty() ? nullptr : display.c_str(), &number);
    if (c && xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return nullptr;
    }
    if (!c) return nullptr;
    spareKeymapNotices(c);
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < number && it.rem; ++i) xcb_screen_next(&it);
    *screen = it.data;
    return c;
}

// The answer to a selection request, refused (no property) until the caller names one.
inline xcb_selection_notify_event_t selectionNotify(const xcb_selection_request_event_t& r) {
    xcb_selection_notify_event_t n{};
    n.response_type = XCB_SELECTION_NOTIFY;
    n.time = r.time;
    n.requestor = r.requestor;
    n.selection = r.selection;
    n.target = r.target;
    n.property = XCB_NONE;
    return n;
}

} // namespace varnok::platform::xcb
