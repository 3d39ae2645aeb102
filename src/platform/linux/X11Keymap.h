#pragma once
// What each key types on the X server's core keyboard, through xkbcommon: the keymap is the
// server's own (read again when the server tells of a new keymap or keyboard), and the state
// (modifiers, locks, the layout group) follows the server's state notices.

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <string>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace varnok::platform {

class X11Keymap {
public:
    // None when the server lacks XKB; the connection stays the caller's.
    static std::unique_ptr<X11Keymap> open(xcb_connection_t* c);
    ~X11Keymap();
    X11Keymap(const X11Keymap&) = delete;
    X11Keymap& operator=(const X11Keymap&) = delete;

    // Takes the XKB events of the connection; false for any other event.
    bool handle(const xcb_generic_event_t* ev);
    // The text the key of this X key code types in the present state; empty when none.
    std::string text(std::uint8_t code) const;
    // Whether the present layout group types plain ASCII letters (false for a Cyrillic or Greek one).
    bool asciiCapable() const;

private:
    X11Keymap() = default;
    bool reload();

    xcb_connection_t* c_ = nullptr;
    std::uint8_t firstEvent_ = 0;
    std::int32_t device_ = -1;
    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
};

} // namespace varnok::platform
