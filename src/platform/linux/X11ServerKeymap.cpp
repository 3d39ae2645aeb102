// The server's keymap as the session reads and changes it: the codes that type a keysym, the spare
// codes bound for posting, Caps Lock's lock, and Caps Lock made F18.

#include "platform/linux/X11SessionImpl.h"

// The header names a member "explicit".
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

namespace varnok::platform {

void X11Session::Impl::loadKeymap() {
    keymapStale = false;
    auto* r = xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, minCode, std::uint8_t(maxCode - minCode + 1)), nullptr);
    if (!r) return;
    const xcb_keysym_t* ks = xcb_get_keyboard_mapping_keysyms(r);
    perCode = r->keysyms_per_keycode;
    keymap.assign(ks, ks + std::size_t(xcb_get_keyboard_mapping_keysyms_length(r)));
    std::free(r);
    indexKeymap();
}

void X11Session::Impl::indexKeymap() {
    symIndex.clear();
    for (int level = 0; level < 2; ++level)
        for (int code = minCode; code <= maxCode; ++code)
            symIndex.try_emplace(symAt(code, level), std::uint16_t(code | (level << 8)));
}

// The keysym at a level of a code, as the core protocol reads a list of one: its shifted
// level is the upper case of a letter.
xcb_keysym_t X11Session::Impl::symAt(int code, int level) const {
    const std::size_t at = std::size_t(code - minCode) * std::size_t(perCode);
    if (perCode == 0 || at + std::size_t(perCode) > keymap.size()) return 0;
    const xcb_keysym_t first = keymap[at];
    const xcb_keysym_t second = perCode > 1 ? keymap[at + 1] : 0;
    if (level == 0) return first;
    if (second) return second;
    return first >= 'a' && first <= 'z' ? first - 0x20 : first;
}

void X11Session::Impl::findSpares() {
    if (keymapStale) loadKeymap();
    for (int code = minCode; code <= maxCode; ++code) {
        bool empty = true;
        for (int i = 0; i < perCode; ++i)
            if (keymap[std::size_t(code - minCode) * std::size_t(perCode) + std::size_t(i)]) empty = false;
        if (empty && perCode > 0) spares.push_back(std::uint8_t(code));
    }
}

// The key code that types keysym at the first or the shifted level; 0 when none does.
std::uint8_t X11Session::Impl::codeOf(xcb_keysym_t sym, bool* shifted) {
    *shifted = false;
    if (keymapStale && c && !stub) loadKeymap();
    const auto it = symIndex.find(sym);
    if (it == symIndex.end()) return 0;
    *shifted = (it->second & 0x100) != 0;
    return std::uint8_t(it->second);
}

// A key code bound to sym for posting: the keymap's own, else a spare one. Spares are kept
// bound (an application reads the keymap when it hears of the change, maybe after the post)
// and taken again, oldest first, when all are in use.
std::uint8_t X11Session::Impl::codeForPost(xcb_keysym_t sym, bool* shifted) {
    if (const std::uint8_t code = codeOf(sym, shifted)) return code;
    *shifted = false;
    if (auto it = bound.find(sym); it != bound.end()) return it->second;
    if (spares.empty()) return 0;
    const std::uint8_t code = spares[nextSpare++ % spares.size()];
    std::erase_if(bound, [code](const auto& e) { return e.second == code; });
    const xcb_keysym_t both[2] = {sym, sym};
    xcb_change_keyboard_mapping(c, 1, code, 2, both);
    bound[sym] = code;
    keymapChanged();
    return code;
}

void X11Session::Impl::unbindSpares() {
    const xcb_keysym_t none[2] = {0, 0};
    for (const auto& [sym, code] : bound) xcb_change_keyboard_mapping(c, 1, code, 2, none);
    bound.clear();
    keymapChanged();
}

bool X11Session::Impl::serverLocked() {
    if (!xkb) return false;
    auto* r = xcb_xkb_get_state_reply(c, xcb_xkb_get_state(c, XCB_XKB_ID_USE_CORE_KBD), nullptr);
    const bool locked = r && (r->lockedMods & XCB_MOD_MASK_LOCK);
    std::free(r);
    return locked;
}

void X11Session::Impl::setServerLock(bool on) {
    if (!xkb) return;
    xcb_xkb_latch_lock_state(c, XCB_XKB_ID_USE_CORE_KBD, XCB_MOD_MASK_LOCK, on ? XCB_MOD_MASK_LOCK : 0, 0, 0, 0, 0, 0);
}

bool X11Session::capsMapped() const { return d_->capsMapped; }

void X11Session::mapCapsToF18(bool on) {
    Impl& d = *d_;
    if (on && !d.capsMapped) {
        d.userLock = d.serverLocked();
        if (*d.userLock) d.setServerLock(false);
    } else if (!on && d.userLock) {
        d.setServerLock(*std::exchange(d.userLock, std::nullopt));
    }
    const xcb_keysym_t sym = on ? kF18Sym : kCapsSym;
    const xcb_keysym_t both[2] = {sym, sym};
    xcb_change_keyboard_mapping(d.c, 1, kCapsPlace, 2, both);
    // Caps Lock's lock goes with it, and comes back.
    if (auto* r = xcb_get_modifier_mapping_reply(d.c, xcb_get_modifier_mapping(d.c), nullptr)) {
        const int per = r->keycodes_per_modifier;
        std::vector<xcb_keycode_t> codes(xcb_get_modifier_mapping_keycodes(r), xcb_get_modifier_mapping_keycodes(r) + 8 * per);
        std::free(r);
        const std::size_t lock = 1;   // the Lock row
        bool has = false;
        for (int i = 0; i < per; ++i) {
            auto& k = codes[lock * std::size_t(per) + std::size_t(i)];
            if (k == kCapsPlace) {
                has = true;
                if (on) k = 0;
            }
        }
        if (!on && !has)
            for (int i = 0; i < per; ++i)
                if (auto& k = codes[lock * std::size_t(per) + std::size_t(i)]; k == 0) {
                    k = kCapsPlace;
                    break;
                }
        std::free(xcb_set_modifier_mapping_reply(d.c, xcb_set_modifier_mapping(d.c, std::uint8_t(per), codes.data()), nullptr));
    }
    if (on) {
        const std::uint32_t one = 1;
        xcb_change_property(d.c, XCB_PROP_MODE_REPLACE, d.root, d.capsRecord, XCB_ATOM_CARDINAL, 32, 1, &one);
    } else {
        xcb_delete_property(d.c, d.root, d.capsRecord);
    }
    d.capsMapped = on;
    d.keymapChanged();
    d.roundTrip();
    d.updateTapGrabs();
}

void X11Session::restoreCapsIfLeft() {
    Impl& d = *d_;
    if (d.cardinal(d.root, d.capsRecord)) mapCapsToF18(false);
}

// ---- the key mapping tool -----------------------------------------------------------------------

ToolResult X11KeyMappingTool::run(const std::filesystem::path& tool, const std::vector<std::string>& args,
                                  const std::string& input) {
    ToolResult r = rest_.run(tool, args, input);
    follow(tool, args);
    return r;
}

void X11KeyMappingTool::start(const std::filesystem::path& tool, const std::vector<std::string>& args,
                              std::function<void(const ToolResult&)> done, const std::string& input) {
    follow(tool, args);
    rest_.start(tool, args, std::move(done), input);
}

void X11KeyMappingTool::follow(const std::filesystem::path& tool, const std::vector<std::string>& args) {
    if (tool.filename() != "hidutil" || args.size() < 3 || args[0] != "property" || args[1] != "--set") return;
    // Caps Lock (usage 0x39) to F18 (0x6D) is in the new mapping, or not.
    std::string text = args[2];
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
    const bool on = text.find("0x700000039") != std::string::npos && text.find("0x70000006d") != std::string::npos;
    if (on != session_.capsMapped()) session_.mapCapsToF18(on);
}

} // namespace varnok::platform
