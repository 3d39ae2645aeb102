/*
 * Keeps an xkbcommon keymap and state in step with the X server's core keyboard, so that text()
 * and asciiCapable() answer without asking the server. open() reads both and selects the XKB
 * events; from then on handle() must see the connection's events, or the answers go stale. It
 * sorts them through noticeOf(), forgets the cached answer about copies on a change, and reloads
 * or updates the state. A copy is passed over once keyboardsAgree() has found the keymaps alike.
 * speakFor() silences a second connection and sends it the notices that are not passed over.
 */
#include "platform/linux/X11Keymap.h"
#include "platform/linux/XcbCalls.h"

// The header names a member "explicit".
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xcb/xinput.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <vector>

namespace varnok::platform {

void xcb::spareKeymapNotices(xcb_connection_t* c) {
    if (const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(c, &xcb_xkb_id); !xkb || !xkb->present) return;
    // UseExtension marks this client to the server as one that knows XKB. Nobody needs the answer,
    // and discarding it keeps xcb from holding it and spares a wait.
    xcb_discard_reply(c, xcb_xkb_use_extension(c, 1, 0).sequence);
}

std::unique_ptr<X11Keymap> X11Keymap::open(xcb_connection_t* c) {
    auto k = std::unique_ptr<X11Keymap>(new X11Keymap);
    k->c_ = c;
    if (!xkb_x11_setup_xkb_extension(c, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &k->firstEvent_, nullptr))
        return nullptr;
    k->device_ = xkb_x11_get_core_keyboard_device_id(c);
    if (const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(c, &xcb_xkb_id)) k->xkbOpcode_ = xkb->major_opcode;
    k->context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    // The order matters: reload() needs both the device, which is -1 when the lookup fails, and
    // the context. On a null return the destructor releases what was made so far, as the unref
    // calls take null.
    if (k->device_ < 0 || !k->context_ || !k->reload()) return nullptr;
    const std::uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY |
                                 XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
    const std::uint16_t maps = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP |
                               XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS |
                               XCB_XKB_MAP_PART_VIRTUAL_MODS | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
    xcb_xkb_select_events(c, std::uint16_t(k->device_), events, 0, events, maps, maps, nullptr);
    return k;
}

X11Keymap::~X11Keymap() {
    xkb_state_unref(state_);
    xkb_keymap_unref(keymap_);
    xkb_context_unref(context_);
}

// Builds the new keymap and state before dropping the old ones, so a failed read leaves the
// previous pair in use. The state comes from the server too, so modifiers held during the change
// are kept.
bool X11Keymap::reload() {
    ++loads_;
    xkb_keymap* keymap = xkb_x11_keymap_new_from_device(context_, c_, device_, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap) return false;
    xkb_state* state = xkb_x11_state_new_from_device(keymap, c_, device_);
    if (!state) {
        xkb_keymap_unref(keymap);
        return false;
    }
    xkb_state_unref(state_);
    xkb_keymap_unref(keymap_);
    keymap_ = keymap;
    state_ = state;
    return true;
}

bool X11Keymap::handle(const xcb_generic_event_t* ev) {
    // The top bit marks an event another client sent; masking it lets such an event through as
    // well.
    if ((ev->response_type & 0x7f) != firstEvent_) return false;
    // Every XKB event starts with its own kind and the device it is of.
    struct Head {
        std::uint8_t responseType, xkbType;
        std::uint16_t sequence;
        xcb_timestamp_t time;
        std::uint8_t deviceID;
    };
    const auto* head = reinterpret_cast<const Head*>(ev);
    const Notice notice = noticeOf(ev);
    // Comes before the device test: a changed keymap on another keyboard may end its agreement
    // with the core one, even though only the core one is loaded here.
    if (notice == Notice::change) noteChange();
    if (head->deviceID != device_) return true;
    switch (head->xkbType) {
    case XCB_XKB_NEW_KEYBOARD_NOTIFY: {
        const auto* n = reinterpret_cast<const xcb_xkb_new_keyboard_notify_event_t*>(ev);
        if (notice == Notice::copy && copies_.changeNothing(*this)) break;
        if (n->changed & XCB_XKB_NKN_DETAIL_KEYCODES) reload();
        if (spokenFor_) xcb_send_event(c_, 0, spokenForWindow_, 0, reinterpret_cast<const char*>(ev));
        break;
    }
    case XCB_XKB_MAP_NOTIFY: reload(); break;
    case XCB_XKB_STATE_NOTIFY: {
        const auto* s = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(ev);
        // The notice carries whole masks, not differences, so each one replaces the modifiers and
        // groups outright: with Shift alone down baseMods is 1, after its release 0.
        xkb_state_update_mask(state_, s->baseMods, s->latchedMods, s->lockedMods, xkb_layout_index_t(s->baseGroup),
                              xkb_layout_index_t(s->latchedGroup), xkb_layout_index_t(s->lockedGroup));
        break;
    }
    default: break;
    }
    return true;
}

X11Keymap::Notice X11Keymap::noticeOf(const xcb_generic_event_t* ev) const {
    if ((ev->response_type & 0x7f) != firstEvent_) return Notice::other;
    const auto* any = reinterpret_cast<const xcb_xkb_new_keyboard_notify_event_t*>(ev);
    if (any->xkbType == XCB_XKB_MAP_NOTIFY) return Notice::change;
    if (any->xkbType != XCB_XKB_NEW_KEYBOARD_NOTIFY) return Notice::other;
    // The copy is told as a SetMap of the core keyboard's; a keymap loaded by name, or a new
    // keymap of another keyboard, is a change.
    const bool copy = any->deviceID == device_ && any->requestMajor == xkbOpcode_ && any->requestMinor == XCB_XKB_SET_MAP;
    return copy ? Notice::copy : Notice::change;
}

void X11Keymap::keyboardsChanged() {
    noteChange();
    if (onKeyboards) onKeyboards();
}

void X11Keymap::speakFor(xcb_connection_t* other) {
    if (spokenFor_ && spokenForWindow_) {
        xcb_destroy_window(spokenFor_, spokenForWindow_);
        xcb_flush(spokenFor_);
    }
    const std::uint16_t nkn = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY;
    if (spokenFor_ && !other) {
        xcb_xkb_select_events(spokenFor_, XCB_XKB_ID_USE_CORE_KBD, nkn, 0, nkn, 0, 0, nullptr);
        xcb_flush(spokenFor_);
    }
    spokenFor_ = other;
    spokenForWindow_ = 0;
    if (!other) return;
    xcb_xkb_select_events(other, XCB_XKB_ID_USE_CORE_KBD, nkn, nkn, 0, 0, 0, nullptr);
    // A window of the other connection's: an event sent to it with no mask goes to its maker.
    spokenForWindow_ = xcb_generate_id(other);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    // Input-only and never mapped: it is only an address for events and shows nothing.
    xcb_create_window(other, 0, spokenForWindow_, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    // A reply comes only after the server has worked through the connection's earlier requests, so
    // waiting for any reply will do.
    xcb_flush(other);
    // The window exists before this connection names it.
    std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
}

// other_ is a plain pointer: what it points to must outlive this keymap or be taken back with
// follow(nullptr).
void X11Keymap::noteChange() {
    copies_.noteChange();
    if (other_) other_->noteChange();
}

bool X11Keymap::Copies::changeNothing(X11Keymap& keymap) {
    if (known_ == Known::unknown) known_ = keymap.keyboardsAgree() ? Known::same : Known::differ;
    return known_ == Known::same;
}

bool X11Keymap::keyboardsAgree() {
    // Empty when the keymap cannot be read, which the comparison below takes as a difference.
    auto textOf = [this](std::int32_t device) {
        std::string out;
        if (xkb_keymap* k = xkb_x11_keymap_new_from_device(context_, c_, device, XKB_KEYMAP_COMPILE_NO_FLAGS)) {
            if (char* t = xkb_keymap_get_as_string(k, XKB_KEYMAP_FORMAT_TEXT_V1)) {
                out = t;
                std::free(t);
            }
            xkb_keymap_unref(k);
        }
        return out;
    };
    std::vector<std::int32_t> keyboards;
    if (auto* r = xcb_input_xi_query_device_reply(c_, xcb_input_xi_query_device(c_, XCB_INPUT_DEVICE_ALL), nullptr)) {
        for (auto it = xcb_input_xi_query_device_infos_iterator(r); it.rem; xcb_input_xi_device_info_next(&it))
            if (it.data->type == XCB_INPUT_DEVICE_TYPE_SLAVE_KEYBOARD && it.data->attachment == device_)
                keyboards.push_back(it.data->deviceid);
        std::free(r);
    } else {
        return false;
    }
    // A keymap set on one keyboard alone is told to those that follow that keyboard.
    const std::uint16_t maps = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP |
                               XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS |
                               XCB_XKB_MAP_PART_VIRTUAL_MODS | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
    // Selected before the keymaps are read, so a change made during the reading still brings a
    // notice that clears the answer.
    for (const std::int32_t k : keyboards)
        xcb_xkb_select_events(c_, std::uint16_t(k), XCB_XKB_EVENT_TYPE_MAP_NOTIFY, 0, XCB_XKB_EVENT_TYPE_MAP_NOTIFY, maps,
                              maps, nullptr);
    const std::string core = textOf(device_);
    // Without this, an unreadable core keymap would equal an unreadable keyboard's, as both give
    // an empty string.
    if (core.empty()) return false;
    for (const std::int32_t k : keyboards)
        if (textOf(k) != core) return false;
    return true;
}

std::string X11Keymap::text(std::uint8_t code) const {
    char buffer[64];
    const int n = xkb_state_key_get_utf8(state_, code, buffer, sizeof buffer);
    // n is the full length without the closing zero, even when the buffer was too small: 63 bytes
    // still fit, from 64 on the text would be cut, so none is returned.
    if (n <= 0 || std::size_t(n) >= sizeof buffer) return {};
    return std::string(buffer, std::size_t(n));
}

bool X11Keymap::asciiCapable() const {
    // The key in the place of A (X key code 38) in the present group, without modifiers.
    const xkb_layout_index_t group = xkb_state_key_get_layout(state_, 38);
    const xkb_keysym_t* syms = nullptr;
    const int n = xkb_keymap_key_get_syms_by_level(keymap_, 38, group, 0, &syms);
    if (n <= 0) return true;
    // A Latin a gives 0x61 and passes; the Cyrillic ef of a Russian layout gives 0x444 and does
    // not. A symbol without a character gives 0 and passes, like a key without symbols.
    const std::uint32_t c = xkb_keysym_to_utf32(syms[0]);
    return c < 0x80;
}

} // namespace varnok::platform
