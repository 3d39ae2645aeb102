#pragma once
// What each key types on the X server's core keyboard, through xkbcommon: the keymap is the
// server's own (read again when the server tells of a new keymap or keyboard, but not for a copy
// that changes nothing), and the state (modifiers, locks, the layout group) follows the server's
// state notices.

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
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
    // The server copies a keyboard's keymap to the core keyboard whenever keys come from another
    // keyboard than the last (a key the program posts through XTEST among the user's does so
    // twice) and tells every client of a new keyboard: a copy changes nothing while every keyboard
    // has the core one's keymap, which is asked once (a round trip for each keyboard) after
    // anything that may have changed a keymap or the keyboards.
    enum class Notice { other, copy, change };
    Notice noticeOf(const xcb_generic_event_t* ev) const;
    // Keyboards came, went or moved (an XInput hierarchy event).
    void keyboardsChanged();
    // Whether copies of keymaps change nothing, for a reader of another connection: its own
    // changes are told with noteChange().
    class Copies {
    public:
        bool changeNothing(X11Keymap& keymap);
        void noteChange() { known_ = Known::unknown; }

    private:
        enum class Known { unknown, same, differ };
        Known known_ = Known::unknown;
    };
    // Another reader of the server's notices, told of every change this one hears.
    void follow(Copies* other) { other_ = other; }
    // Another connection (the toolkit's own) hears of no new keyboard from the server from now on:
    // this one sends it a copy of each notice that changes the core keymap, to a window of its own.
    // Null gives the other connection its notices back.
    void speakFor(xcb_connection_t* other);
    // Keyboards came, went or moved, for the connection spoken for.
    std::function<void()> onKeyboards;
    // The text the key of this X key code types in the present state; empty when none.
    std::string text(std::uint8_t code) const;
    // Whether the present layout group types plain ASCII letters (false for a Cyrillic or Greek one).
    bool asciiCapable() const;
    // How often the keymap was read from the server.
    std::uint64_t loads() const { return loads_; }

private:
    X11Keymap() = default;
    bool reload();
    // Every keyboard's keymap is the core one's now (and is followed for changes from here on).
    bool keyboardsAgree();
    void noteChange();

    xcb_connection_t* c_ = nullptr;
    std::uint8_t firstEvent_ = 0;
    std::uint8_t xkbOpcode_ = 0;
    Copies copies_;
    Copies* other_ = nullptr;
    std::uint64_t loads_ = 0;
    xcb_connection_t* spokenFor_ = nullptr;
    xcb_window_t spokenForWindow_ = 0;
    std::int32_t device_ = -1;
    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
};

} // namespace varnok::platform
