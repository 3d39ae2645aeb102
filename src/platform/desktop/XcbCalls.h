#pragma once
// The X calls every part of the X11 backend makes alike, each waiting for its reply.

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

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

} // namespace varnok::platform::xcb
