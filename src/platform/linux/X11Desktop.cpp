#include "platform/linux/X11Desktop.h"

#include "base/L10n.h"

#include "platform/KeyCodes.h"
#include "platform/linux/X11Clipboard.h"
#include "platform/linux/X11Keymap.h"
#include "platform/linux/X11Launch.h"
#include "platform/linux/XcbCalls.h"
#include "platform/virtual/KeyCharacters.h"
#include "platform/qt/QtKeyEvents.h"

#include <xcb/xcb.h>
#include <xcb/xinput.h>
// The header names a member "explicit".
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xcb/xtest.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <chrono>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <utility>

namespace varnok::platform {

namespace K = KeyCode;
namespace F = EventFlags;

namespace {

constexpr std::uint16_t kLock = XCB_MOD_MASK_LOCK;
constexpr std::uint16_t kNumLock = XCB_MOD_MASK_2;
constexpr xcb_keysym_t kF18Sym = 0xffcf;
constexpr xcb_keysym_t kCapsSym = 0xffe5;
constexpr std::uint8_t kCapsPlace = 66;
constexpr const char* kCapsRecord = "_VARNOK_CAPS_MAPPED";

// What a virtual key code types on a US keyboard: posting looks this up in the current keymap.
xcb_keysym_t keysymOf(std::int64_t code) {
    static const std::map<std::int64_t, xcb_keysym_t> table = [] {
        std::map<std::int64_t, xcb_keysym_t> t{
            {K::a, 'a'}, {K::b, 'b'}, {K::c, 'c'}, {K::d, 'd'}, {K::e, 'e'}, {K::f, 'f'}, {K::g, 'g'},
            {K::h, 'h'}, {K::i, 'i'}, {K::j, 'j'}, {K::k, 'k'}, {K::l, 'l'}, {K::m, 'm'}, {K::n, 'n'},
            {K::o, 'o'}, {K::p, 'p'}, {K::q, 'q'}, {K::r, 'r'}, {K::s, 's'}, {K::t, 't'}, {K::u, 'u'},
            {K::v, 'v'}, {K::w, 'w'}, {K::x, 'x'}, {K::y, 'y'}, {K::z, 'z'},
            {K::digit0, '0'}, {K::digit1, '1'}, {K::digit2, '2'}, {K::digit3, '3'}, {K::digit4, '4'},
            {K::digit5, '5'}, {K::digit6, '6'}, {K::digit7, '7'}, {K::digit8, '8'}, {K::digit9, '9'},
            {K::minus, '-'}, {K::equal, '='}, {K::leftBracket, '['}, {K::rightBracket, ']'},
            {K::backslash, '\\'}, {K::semicolon, ';'}, {K::quote, '\''}, {K::grave, '`'}, {K::comma, ','},
            {K::period, '.'}, {K::slash, '/'}, {K::space, ' '}, {K::section, '<'},
            {K::returnKey, 0xff0d}, {K::tab, 0xff09}, {K::deleteKey, 0xff08}, {K::escape, 0xff1b},
            {K::forwardDelete, 0xffff}, {K::help, 0xff63}, {K::home, 0xff50}, {K::end, 0xff57},
            {K::pageUp, 0xff55}, {K::pageDown, 0xff56}, {K::leftArrow, 0xff51}, {K::upArrow, 0xff52},
            {K::rightArrow, 0xff53}, {K::downArrow, 0xff54},
            {K::leftShift, 0xffe1}, {K::rightShift, 0xffe2}, {K::leftCommand, 0xffe3}, {K::rightCommand, 0xffe4},
            {K::capsLock, kCapsSym}, {K::leftOption, 0xffe9}, {K::rightOption, 0xffea}, {K::leftControl, 0xffeb},
            {K::rightControl, 0xffec},
            {K::keypadEnter, 0xff8d}, {K::keypadMultiply, 0xffaa}, {K::keypadPlus, 0xffab}, {K::keypadComma, 0xffac},
            {K::keypadMinus, 0xffad}, {K::keypadDecimal, 0xffae}, {K::keypadDivide, 0xffaf}, {K::keypadEquals, 0xffbd},
            {K::keypadClear, 0xff7f}, {K::keypad0, 0xffb0}, {K::keypad1, 0xffb1}, {K::keypad2, 0xffb2},
            {K::keypad3, 0xffb3}, {K::keypad4, 0xffb4}, {K::keypad5, 0xffb5}, {K::keypad6, 0xffb6},
            {K::keypad7, 0xffb7}, {K::keypad8, 0xffb8}, {K::keypad9, 0xffb9},
            {K::jisYen, 0xa5}, {K::jisUnderscore, '_'}, {K::eisu, 0xff30}, {K::kana, 0xff2e},
        };
        for (std::size_t i = 0; i < K::fKeys.size(); ++i) t[K::fKeys[i]] = 0xffbe + xcb_keysym_t(i);
        return t;
    }();
    // Every post asks: a flat copy of the table answers without a search.
    static const std::array<xcb_keysym_t, 256> flat = [] {
        std::array<xcb_keysym_t, 256> f{};
        for (const auto& [mac, sym] : table)
            if (mac >= 0 && mac < 256) f[std::size_t(mac)] = sym;
        return f;
    }();
    if (code >= 0 && code < 256) return flat[std::size_t(code)];
    auto it = table.find(code);
    return it == table.end() ? 0 : it->second;
}

// The keysym that types one character.
xcb_keysym_t keysymOfChar(char32_t c) {
    if (c == '\n' || c == '\r') return 0xff0d;
    if (c == '\t') return 0xff09;
    if ((c >= 0x20 && c <= 0x7e) || (c >= 0xa0 && c <= 0xff)) return xcb_keysym_t(c);
    return 0x1000000 | xcb_keysym_t(c);
}

std::u32string codePoints(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
        char32_t c = n == 1 ? b : b & (0x7f >> n);
        for (int k = 1; k < n && i + std::size_t(k) < s.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + std::size_t(k)]) & 0x3f);
        out.push_back(c);
        i += std::size_t(n);
    }
    return out;
}

std::uint16_t xModsOfCarbon(std::uint32_t m) {
    std::uint16_t x = 0;
    if (m & 0x100) x |= XCB_MOD_MASK_CONTROL;   // ⌘ is Ctrl here, as in the menus
    if (m & 0x200) x |= XCB_MOD_MASK_SHIFT;
    if (m & 0x800) x |= XCB_MOD_MASK_1;
    if (m & 0x1000) x |= XCB_MOD_MASK_4;
    return x;
}

// The modifier key posted for each generic flag.
constexpr std::pair<std::uint64_t, std::int64_t> kFlagKeys[] = {
    {F::command, K::leftCommand}, {F::shift, K::leftShift}, {F::option, K::leftOption}, {F::control, K::leftControl}};

std::int64_t macOfPlace(std::uint8_t x) { return QtKeyEvents::keyCodeForXkb(x).value_or(-1); }

// The generic modifier flag each key place makes, 0 for the keys that are no modifier.
std::uint64_t modifierOfPlace(std::uint8_t x) {
    static const std::array<std::uint64_t, 256> table = [] {
        std::array<std::uint64_t, 256> t{};
        for (int code = 0; code < 256; ++code) t[std::size_t(code)] = QtKeyEvents::modifierFlag(macOfPlace(std::uint8_t(code)));
        return t;
    }();
    return table[x];
}

// A queue that keeps its storage, so that after the first events it allocates nothing.
template <class T>
class Ring {
public:
    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    T& front() { return at(0); }
    T& back() { return at(size_ - 1); }
    T& at(std::size_t i) { return data_[(head_ + i) & (data_.size() - 1)]; }
    void push_back(const T& v) {
        grow();
        ++size_;
        back() = v;
    }
    void push_front(const T& v) {
        grow();
        head_ = (head_ + data_.size() - 1) & (data_.size() - 1);
        ++size_;
        front() = v;
    }
    void pop_front() {
        head_ = (head_ + 1) & (data_.size() - 1);
        --size_;
    }
    void pop_back() { --size_; }
    void clear() { head_ = size_ = 0; }

private:
    void grow() {
        if (size_ < data_.size()) return;
        std::vector<T> bigger(std::max<std::size_t>(64, data_.size() * 2));
        for (std::size_t i = 0; i < size_; ++i) bigger[i] = at(i);
        data_.swap(bigger);
        head_ = 0;
    }
    std::vector<T> data_;
    std::size_t head_ = 0, size_ = 0;
};

} // namespace

// ---- the connection -----------------------------------------------------------------------------

struct X11Session::Impl {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    std::uint8_t xiOpcode = 0;
    // The keymap as the server last gave it: perCode keysyms for each code from minCode.
    std::vector<xcb_keysym_t> keymap;
    int perCode = 0;
    bool keymapStale = true;
    std::uint8_t minCode = 8, maxCode = 255;
    xcb_atom_t activeWindow = 0, wmPid = 0, capsRecord = 0;
    std::int64_t keyboardType = 40;
    xcb_input_device_id_t keyboard = 3;   // the master keyboard

    // Hot keys.
    struct Hot {
        std::uint8_t code;
        std::uint16_t mods;
        HotKeyID id;
    };
    std::map<HotKeyRef, Hot> hots;
    HotKeyRef nextRef = 1;
    HotKeys::PressHandler onHotKey, onHotKeyUp;
    std::array<HotKeyID, 256> hotIds{};   // the hot key each key's down fired, for its up

    // Taps, head-inserted first.
    struct Tap {
        std::uint64_t mask;
        bool listenOnly;
        TapCallback callback;
        bool enabled = true;
        bool waiting = false;
        std::vector<TakenKey> taken;
        std::vector<std::uint64_t> clicks;
    };
    std::vector<Tap*> taps;
    std::bitset<256> tapGrabs;

    // The pointer: clicks with the taps' combinations are grabbed (the pointer frozen until the
    // taps decide: a click they let pass is replayed to its window); a taken click holds the
    // pointer until its up, and its moves come here. While a combination is held, raw motion
    // makes the taps' pointer moves.
    std::vector<std::uint16_t> clickGrabs;   // X modifier masks, without the locks
    bool dragging = false;
    bool hovering = false;
    bool motionPending = false;
    double originX = 0, originY = 0;         // the primary monitor's top left on the root
    std::optional<std::string> front;   // bundle identifier, for the places of taken keys

    // The keyboard as the tap follows it.
    std::bitset<256> userDown, ownDown;
    // Of those, the modifiers: the flags come from these few rather than from every key.
    // The program's: as posted, ahead of their echoes, since what a post adds around a key depends
    // on what the posts before it hold.
    std::bitset<256> userMods, ownMods;
    // The modifiers posted as the user's whose echo may not have come back yet.
    std::bitset<256> postedAsUser;
    std::array<std::int64_t, 256> downAs{};
    bool capsLockOn = false;
    bool capsMapped = false;
    // The server's Caps Lock lock as the user set it, while the mapping or a recording holds.
    std::optional<bool> userLock, lockWhileRecording;
    bool recording = false;
    bool xkb = false;
    // The user's keys whose down the applications never saw while the keyboard is held for them.
    std::bitset<256> swallowed;
    // Of those, the ones a hot key took: their up is nobody's.
    std::bitset<256> hotTook;
    bool grabbed = false;         // wanted; the server is asked once the handling is done
    bool serverGrabbed = false;   // as asked of the server
    struct Raw {
        std::uint8_t code = 0;
        bool down = false;
        bool own = false;
        bool pass = false;
        bool decided = false;   // the tap's grab was answered already
    } lastRaw;
    // One key to post, or (text) the next of texts to paste.
    struct Out {
        std::uint8_t code = 0;
        bool down = false;
        bool text = false;
        bool asUser = false;   // comes back to the taps as the user's key (a synthetic hardware key)
        bool lend = false;     // the user's modifier on the XTEST keyboard: let go (down false) or back
    };
    bool postingAsUser = false;
    struct RawId {
        std::uint32_t time = 0, detail = 0, sequence = 0;
        std::uint16_t type = 0, source = 0;
        bool operator==(const RawId&) const = default;
    } lastRawId;
    // The last raw keys, to tell a core key event whose raw twin came (the key that set off a
    // passive grab of ours) from one that came alone (keyWithoutRaw).
    struct SeenKey {
        std::uint32_t time = 0;
        std::uint8_t detail = 0;
        bool down = false;
    };
    std::array<SeenKey, 16> seenRaw{};
    std::size_t nextSeen = 0;
    bool lastRawXtest = false;   // the keyboard the user typed on last
    bool rawSeen(std::uint32_t time, std::uint8_t detail, bool down) const {
        return std::any_of(seenRaw.begin(), seenRaw.end(),
                           [&](const SeenKey& k) { return k.time == time && k.detail == detail && k.down == down; });
    }
    // The program's posts are told from the user's keys by the request that made them: each batch
    // is sent with the server grabbed, so the XTEST keyboard's raw events whose sequence falls
    // between the grab and its end are the program's, and no other client's XTEST input (a remote
    // desktop, xdotool) can fall there. A post the server refuses simply never comes back.
    struct Batch {
        std::uint32_t grab = 0, ungrab = 0;   // the sequences of the bracketing requests
    };
    Ring<Batch> batches;
    xcb_input_device_id_t xtestKeyboard = 0;   // the XTEST slave of the keyboard; 0 when unknown
    // What the XTEST keyboard holds (the user's keys typed through XTEST and the program's own),
    // and of the user's, those whose down no application saw. XTEST takes no second down of a key
    // its device holds, nor an up of one it does not: such a post goes first the other way, with
    // the keyboard held so that no application sees it (a hidden post, whose echo changes nothing
    // else). A user's key let go that way is lent: once the program's posts are out it is pressed
    // again, hidden, so that the user's own up still comes.
    std::bitset<256> deviceDown, unseen, lent;
    std::array<std::uint8_t, 256> hidden{};
    // The keys the applications hold down (the program's downs and the user's that reached them);
    // the program's ups that went to its own grab.
    std::bitset<256> appHas, sentToUs;
    // A tap whose decision waits for the next key or for time: the keyboard stays held, so that
    // the next key comes to the taps before any application, and after what they post.
    bool tapsWaiting() const {
        return std::any_of(taps.begin(), taps.end(), [](const Tap* t) { return t->enabled && t->waiting; });
    }
    Ring<Out> outbox;
    int depth = 0;
    std::vector<std::uint8_t> spares;
    std::map<xcb_keysym_t, std::uint8_t> bound;
    std::size_t nextSpare = 0;
    std::function<void()> onFront, onClients;
    std::function<void()> onQueued;
    std::string display;

    // Text the keymap cannot type goes through the clipboard (X11ClipWorker); what is posted after
    // a text waits until the text is on the clipboard, and a second text until the first was pasted.
    struct Clip {
        enum class Phase { idle, reading, pasting } phase = Phase::idle;
        xcb_window_t window = 0;   // where the worker's news arrive
    } clip;
    std::deque<std::string> texts;
    std::unique_ptr<X11ClipWorker> clipWorker;
    // What the user's keys type, for the taps that only listen.
    std::unique_ptr<X11Keymap> typing;
    xcb_atom_t clipNews = 0;

    ~Impl() {
        clipWorker.reset();
        if (c) xcb_disconnect(c);
    }

    xcb_atom_t atom(const char* name) { return xcb::atom(c, name); }

    void roundTrip() {
        xcb::roundTrip(c);
        if (onQueued) onQueued();
    }

    void keymapChanged() { keymapStale = true; }

    void loadKeymap() {
        keymapStale = false;
        auto* r = xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, minCode, std::uint8_t(maxCode - minCode + 1)), nullptr);
        if (!r) return;
        const xcb_keysym_t* ks = xcb_get_keyboard_mapping_keysyms(r);
        perCode = r->keysyms_per_keycode;
        keymap.assign(ks, ks + std::size_t(xcb_get_keyboard_mapping_keysyms_length(r)));
        std::free(r);
        indexKeymap();
    }

    // Each keysym's first code, the unshifted level before the shifted one, as codeOf searched
    // them: a post looks its key up here instead of walking the keymap.
    std::unordered_map<xcb_keysym_t, std::uint16_t> symIndex;   // code, and 0x100 when shifted
    void indexKeymap() {
        symIndex.clear();
        for (int level = 0; level < 2; ++level)
            for (int code = minCode; code <= maxCode; ++code)
                symIndex.try_emplace(symAt(code, level), std::uint16_t(code | (level << 8)));
    }

    // The keysym at a level of a code, as the core protocol reads a list of one: its shifted
    // level is the upper case of a letter.
    xcb_keysym_t symAt(int code, int level) const {
        const std::size_t at = std::size_t(code - minCode) * std::size_t(perCode);
        if (perCode == 0 || at + std::size_t(perCode) > keymap.size()) return 0;
        const xcb_keysym_t first = keymap[at];
        const xcb_keysym_t second = perCode > 1 ? keymap[at + 1] : 0;
        if (level == 0) return first;
        if (second) return second;
        return first >= 'a' && first <= 'z' ? first - 0x20 : first;
    }

    void findSpares() {
        if (keymapStale) loadKeymap();
        for (int code = minCode; code <= maxCode; ++code) {
            bool empty = true;
            for (int i = 0; i < perCode; ++i)
                if (keymap[std::size_t(code - minCode) * std::size_t(perCode) + std::size_t(i)]) empty = false;
            if (empty && perCode > 0) spares.push_back(std::uint8_t(code));
        }
    }

    // The key code that types keysym at the first or the shifted level; 0 when none does.
    std::uint8_t codeOf(xcb_keysym_t sym, bool* shifted) {
        *shifted = false;
        if (keymapStale && c && !stub) loadKeymap();
        const auto it = symIndex.find(sym);
        if (it == symIndex.end()) return 0;
        *shifted = (it->second & 0x100) != 0;
        return std::uint8_t(it->second);
    }
    bool stub = false;   // the benchmarks' connection, which answers nothing

    // A key code bound to sym for posting: the keymap's own, else a spare one. Spares are kept
    // bound (an application reads the keymap when it hears of the change, maybe after the post)
    // and taken again, oldest first, when all are in use.
    std::uint8_t codeForPost(xcb_keysym_t sym, bool* shifted) {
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

    void unbindSpares() {
        const xcb_keysym_t none[2] = {0, 0};
        for (const auto& [sym, code] : bound) xcb_change_keyboard_mapping(c, 1, code, 2, none);
        bound.clear();
        keymapChanged();
    }

    // ---- the lock ----

    bool serverLocked() {
        if (!xkb) return false;
        auto* r = xcb_xkb_get_state_reply(c, xcb_xkb_get_state(c, XCB_XKB_ID_USE_CORE_KBD), nullptr);
        const bool locked = r && (r->lockedMods & XCB_MOD_MASK_LOCK);
        std::free(r);
        return locked;
    }
    void setServerLock(bool on) {
        if (!xkb) return;
        xcb_xkb_latch_lock_state(c, XCB_XKB_ID_USE_CORE_KBD, XCB_MOD_MASK_LOCK, on ? XCB_MOD_MASK_LOCK : 0, 0, 0, 0, 0, 0);
    }

    // ---- grabs ----

    // The keyboard held through XInput 2, whose grab still brings the raw events (a core grab
    // would not); it takes the place of a passive grab that went off.
    // A key handled asks for the grab and a post may let it go at once: only the state wanted
    // when a key is posted, and at the end, goes to the server.
    void grabKeyboard() { grabbed = true; }
    // The window the held keyboard's grab is on: a grab on the root moves the focus to an
    // ancestor of the pointer's window, so every client with a window under the pointer (the
    // program's own toolkit thread among them) would be woken by focus notices twice a key.
    xcb_window_t holdWindow = 0;
    void ungrabKeyboard() { grabbed = false; }
    void applyGrab() {
        if (grabbed == serverGrabbed) return;
        serverGrabbed = grabbed;
        if (!grabbed) {
            xcb_input_xi_ungrab_device(c, XCB_CURRENT_TIME, keyboard);
            return;
        }
        const std::uint32_t mask = XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE;
        xcb_discard_reply(c, xcb_input_xi_grab_device(c, holdWindow ? holdWindow : root, XCB_CURRENT_TIME, XCB_NONE, keyboard, XCB_GRAB_MODE_ASYNC,
                                                      XCB_GRAB_MODE_ASYNC, 0, 1, &mask).sequence);
    }

    // The keyboard a passive grab of ours froze goes on, to be held. Keys the user typed meanwhile
    // wait in the server and are handled on the thaw: under the passive grab their raw events
    // would be lost, and the grab would end at the frozen key's release among them and let the
    // rest through before what the taps post for it. So an active grab takes its place and thaws
    // the keyboard (those keys come to it, raw events too), then gives way to the XInput 2 hold
    // (the server refuses that one over a core grab).
    void holdFrozen() {
        caughtFrom = xcb_grab_keyboard(c, 0, holdWindow ? holdWindow : root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC,
                                       XCB_GRAB_MODE_ASYNC).sequence;
        xcb_discard_reply(c, caughtFrom);
        caughtTo = xcb_ungrab_keyboard(c, XCB_CURRENT_TIME).sequence;
        grabKeyboard();
        serverGrabbed = false;
    }
    // The keys that came between that grab and its end went to it, not to any application.
    std::uint32_t caughtFrom = 0, caughtTo = 0;
    bool caught(std::uint32_t sequence) const { return sequence >= caughtFrom && sequence < caughtTo; }

    static bool failed(xcb_connection_t* c, xcb_void_cookie_t cookie) {
        xcb_generic_error_t* e = xcb_request_check(c, cookie);
        std::free(e);
        return e != nullptr;
    }

    // Grabs one combination with the lock keys in every state; false when another client holds it.
    bool grabCombo(std::uint8_t code, std::uint16_t mods, bool sync) {
        const std::uint16_t locks[] = {0, kLock, kNumLock, std::uint16_t(kLock | kNumLock)};
        xcb_void_cookie_t cookies[4];
        for (int i = 0; i < 4; ++i)
            cookies[i] = xcb_grab_key_checked(c, 0, root, std::uint16_t(mods | locks[i]), code, XCB_GRAB_MODE_ASYNC,
                                              sync ? XCB_GRAB_MODE_SYNC : XCB_GRAB_MODE_ASYNC);
        bool ok = true;
        for (auto cookie : cookies) ok = !failed(c, cookie) && ok;
        if (onQueued) onQueued();
        if (!ok)
            for (auto l : locks) xcb_ungrab_key(c, code, root, std::uint16_t(mods | l));
        return ok;
    }

    // The server's grabs of one key made again from what the taps and hot keys want of it: the
    // taps' grab covers every modifier (their modifiers are not the server's), the hot keys' grabs
    // their own combinations.
    void regrab(std::uint8_t code) {
        xcb_ungrab_key(c, code, root, XCB_MOD_MASK_ANY);
        if (recording) return;
        if (tapGrabs[code]) {
            // Another client (the window manager, often) holds a combination of it: the taps take
            // every other one, and that one stays the other client's.
            if (failed(c, xcb_grab_key_checked(c, 0, root, XCB_MOD_MASK_ANY, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_SYNC))) {
                std::array<xcb_void_cookie_t, 256> each;
                for (std::size_t mods = 0; mods < each.size(); ++mods)
                    each[mods] = xcb_grab_key_checked(c, 0, root, std::uint16_t(mods), code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_SYNC);
                std::size_t taken = 0;
                for (auto cookie : each) taken += failed(c, cookie) ? 0 : 1;
                if (taken == 0) tapGrabs[code] = false;
            }
            if (onQueued) onQueued();
            if (tapGrabs[code]) return;
        }
        for (const auto& [ref, hot] : hots)
            if (hot.code == code) grabCombo(code, hot.mods, false);
    }

    bool applies(const TakenKey& k) const {
        if (k.where == TakenKey::Where::everywhere) return true;
        const bool listed = front && std::find(k.apps.begin(), k.apps.end(), *front) != k.apps.end();
        return k.where == TakenKey::Where::only ? listed : !listed;
    }

    void updateTapGrabs() {
        if (recording) return;   // the end of the recording grabs what the taps want then
        std::bitset<256> want;
        for (const Tap* t : taps) {
            if (!t->enabled || t->listenOnly) continue;
            for (const auto& k : t->taken) {
                if (!applies(k)) continue;
                if (const auto x = placeOf(k.keyCode)) want[x] = true;
                if (k.keyCode == K::f18 || k.keyCode == K::capsLock) want[kCapsPlace] = true;
            }
        }
        const std::bitset<256> changed = want ^ tapGrabs;
        tapGrabs = want;
        for (int code = 0; code < 256; ++code)
            if (changed[std::size_t(code)]) regrab(std::uint8_t(code));
        xcb_flush(c);
    }

    // ---- the user's keys ----

    std::uint64_t heldFlags() const {
        std::uint64_t f = 0;
        for (std::size_t code = userMods._Find_first(); code < userMods.size(); code = userMods._Find_next(code)) {
            const std::int64_t mac = downAs[code];
            f |= QtKeyEvents::sideBit(mac) | QtKeyEvents::modifierFlag(mac);
        }
        return f;
    }

    // The generic flags the server holds now, from the user's keys and the program's own.
    std::uint64_t serverFlags() const {
        std::uint64_t f = heldFlags() & ~F::deviceSides;
        for (std::size_t code = ownMods._Find_first(); code < ownMods.size(); code = ownMods._Find_next(code))
            f |= modifierOfPlace(std::uint8_t(code));
        return f;
    }

    Event eventOf(std::uint8_t code, bool down) {
        std::int64_t mac = down ? macOfPlace(code) : downAs[code];
        if (down && code == kCapsPlace && capsMapped) mac = K::f18;
        if (down) downAs[code] = mac;
        userDown[code] = down;
        userMods[code] = down && QtKeyEvents::sideBit(mac) != 0;
        if (down && mac == K::capsLock) capsLockOn = !capsLockOn;
        Event e;
        e.keyCode = mac;
        e.keyboardType = keyboardType;
        const bool modifier = QtKeyEvents::sideBit(mac) || mac == K::capsLock;
        e.type = modifier ? EventType::flagsChanged : down ? EventType::keyDown : EventType::keyUp;
        e.flags = heldFlags();
        if (!modifier && K::carriesFn(mac)) e.flags |= F::function;
        if (capsLockOn) e.flags |= F::capsLock;
        return e;
    }

    bool hotMatches(std::uint8_t code, std::uint16_t state, HotKeyID* id) const {
        const std::uint16_t mods = state & std::uint16_t(XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4);
        for (const auto& [ref, hot] : hots)
            if (hot.code == code && hot.mods == mods) {
                *id = hot.id;
                return true;
            }
        return false;
    }

    std::uint16_t xState(std::uint64_t flags) const {
        std::uint16_t x = 0;
        if (flags & F::command) x |= XCB_MOD_MASK_CONTROL;
        if (flags & F::shift) x |= XCB_MOD_MASK_SHIFT;
        if (flags & F::option) x |= XCB_MOD_MASK_1;
        if (flags & F::control) x |= XCB_MOD_MASK_4;
        return x;
    }

    void fireHot(std::uint8_t code, HotKeyID id) {
        hotIds[code] = id;
        if (onHotKey) onHotKey(id);
    }

    // Runs the taps that want e, head-inserted first; false when one drops it. A tap that goes
    // meanwhile is not called.
    bool runTaps(Event& e) {
        std::array<Tap*, 8> fixed;
        std::vector<Tap*> many;
        Tap** list = fixed.data();
        const std::size_t n = taps.size();
        if (n > fixed.size()) {
            many = taps;
            list = many.data();
        } else {
            std::copy(taps.begin(), taps.end(), fixed.begin());
        }
        ++depth;
        bool pass = true;
        for (std::size_t i = 0; i < n && pass; ++i) {
            Tap* t = list[i];
            if (std::find(taps.begin(), taps.end(), t) == taps.end()) continue;
            if (!t->enabled || !(t->mask & eventMaskBit(e.type))) continue;
            if (t->listenOnly) {
                Event copy = e;
                if (copy.type == EventType::keyDown && copy.unicodeText.empty() && typing)
                    if (const std::uint8_t code = X11Session::placeOf(copy.keyCode)) copy.unicodeText = typing->text(code);
                t->callback(copy);
            } else if (!t->callback(e)) {
                pass = false;
            }
        }
        --depth;
        return pass;
    }

    static std::uint64_t flagsOfState(std::uint16_t state) {
        std::uint64_t f = 0;
        if (state & XCB_MOD_MASK_CONTROL) f |= F::command;
        if (state & XCB_MOD_MASK_SHIFT) f |= F::shift;
        if (state & XCB_MOD_MASK_1) f |= F::option;
        if (state & XCB_MOD_MASK_4) f |= F::control;
        return f;
    }

    void updateClickGrabs() {
        std::vector<std::uint16_t> want;
        for (const Tap* t : taps) {
            if (!t->enabled || t->listenOnly) continue;
            for (std::uint64_t m : t->clicks)
                if (const std::uint16_t x = xState(m); x && std::find(want.begin(), want.end(), x) == want.end()) want.push_back(x);
        }
        if (want == clickGrabs) return;
        const std::uint16_t locks[] = {0, kLock, kNumLock, std::uint16_t(kLock | kNumLock)};
        for (std::uint16_t m : clickGrabs)
            for (auto l : locks) xcb_ungrab_button(c, XCB_BUTTON_INDEX_1, root, std::uint16_t(m | l));
        clickGrabs.clear();
        const std::uint16_t events = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_BUTTON_MOTION;
        for (std::uint16_t m : want) {
            bool ok = true;
            xcb_void_cookie_t cookies[4];
            for (int i = 0; i < 4; ++i)
                cookies[i] = xcb_grab_button_checked(c, 0, root, events, XCB_GRAB_MODE_SYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE,
                                                     XCB_NONE, XCB_BUTTON_INDEX_1, std::uint16_t(m | locks[i]));
            for (auto cookie : cookies) ok = !failed(c, cookie) && ok;
            // A combination another client holds stays theirs.
            if (ok) clickGrabs.push_back(m);
            else
                for (auto l : locks) xcb_ungrab_button(c, XCB_BUTTON_INDEX_1, root, std::uint16_t(m | l));
        }
        if (onQueued) onQueued();
        followHover();
        xcb_flush(c);
    }

    // Raw motion while the held modifiers are one of the taken combinations.
    void followHover() {
        const std::uint16_t held = xState(heldFlags());
        const bool want = !dragging && held && std::find(clickGrabs.begin(), clickGrabs.end(), held) != clickGrabs.end();
        if (want == hovering) return;
        hovering = want;
        struct {
            xcb_input_event_mask_t head;
            std::uint32_t mask;
        } raw{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
              XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE |
                  (want ? std::uint32_t(XCB_INPUT_XI_EVENT_MASK_RAW_MOTION) : 0u)};
        xcb_input_xi_select_events(c, root, 1, &raw.head);
    }

    Event mouseEvent(EventType type, std::int16_t x, std::int16_t y, std::uint16_t state) const {
        Event e;
        e.type = type;
        e.location = {double(x) - originX, double(y) - originY};
        e.flags = flagsOfState(state);
        return e;
    }

    void buttonPress(const xcb_button_press_event_t& b) {
        if (b.detail != XCB_BUTTON_INDEX_1 || dragging) {
            xcb_allow_events(c, XCB_ALLOW_REPLAY_POINTER, b.time);
            return;
        }
        Event e = mouseEvent(EventType::leftMouseDown, b.root_x, b.root_y, b.state);
        if (runTaps(e)) {
            xcb_allow_events(c, XCB_ALLOW_REPLAY_POINTER, b.time);
        } else {
            // The pointer stays this program's until the up.
            xcb_allow_events(c, XCB_ALLOW_ASYNC_POINTER, b.time);
            dragging = true;
            followHover();
        }
        flush();
    }

    void pointerMoved(const xcb_motion_notify_event_t& m) {
        if (!dragging) return;
        Event e = mouseEvent(EventType::leftMouseDragged, m.root_x, m.root_y, m.state);
        runTaps(e);
        flush();
    }

    void buttonRelease(const xcb_button_release_event_t& b) {
        if (!dragging || b.detail != XCB_BUTTON_INDEX_1) return;
        dragging = false;
        Event e = mouseEvent(EventType::leftMouseUp, b.root_x, b.root_y, b.state);
        runTaps(e);
        followHover();
        flush();
    }

    // One pointer move for the taps after a pump that brought raw motion.
    void hoverMoved() {
        if (!motionPending) return;
        motionPending = false;
        if (!hovering) return;
        auto* r = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
        if (!r) return;
        Event e = mouseEvent(EventType::mouseMoved, r->root_x, r->root_y, r->mask);
        std::free(r);
        runTaps(e);
        flush();
    }

    // Whether a raw event is the echo of one of the program's posts.
    bool ownPost(std::uint32_t sequence, xcb_input_device_id_t source) {
        while (!batches.empty() && batches.front().ungrab < sequence) batches.pop_front();
        if (xtestKeyboard && source != xtestKeyboard) return false;
        return !batches.empty() && batches.front().grab < sequence && sequence < batches.front().ungrab;
    }

    // caught: a core grab of ours took the key, so no application saw it.
    void rawKey(std::uint8_t code, bool down, bool own, bool throughXtest, bool caught = false) {
        if (throughXtest) deviceDown[code] = down;
        if (own) {
            if (hidden[code] > 0) {
                --hidden[code];
                return;
            }
            ownDown[code] = down;
            lastRaw = {code, down, true, true, false};
            if (!down && sentToUs[code]) {
                sentToUs[code] = false;
                swallowed[code] = false;
                hotTook[code] = false;
            }
            return;
        }
        if (!down && throughXtest) {
            unseen[code] = false;
            lent[code] = false;
        }
        if (down && userDown[code]) return;   // a repeat
        if (recording) {
            // The key is the recorder's alone; Caps Lock's press took the lock with it.
            eventOf(code, down);
            if (down && code == kCapsPlace && lockWhileRecording) setServerLock(*lockWhileRecording);
            flush();
            return;
        }
        const bool frozen = down && !grabbed && !caught && tapGrabs[code];
        const bool held = grabbed || caught;
        Event e = eventOf(code, down);
        const Event before = e;
        const bool pass = runTaps(e);
        const bool changed = pass && (e.keyCode != before.keyCode || e.flags != before.flags || e.type != before.type ||
                                      !e.unicodeText.empty());
        lastRaw = {code, down, false, pass && !changed, false};
        bool replayed = false;
        if (frozen) {
            lastRaw.decided = true;
            HotKeyID id;
            const bool hot = pass && !changed && hotMatches(code, xState(e.flags), &id);
            if (pass && !changed && !hot) {
                xcb_allow_events(c, XCB_ALLOW_REPLAY_KEYBOARD, XCB_CURRENT_TIME);
                replayed = true;
            } else {
                holdFrozen();
                swallowed[code] = !pass || hot;
                hotTook[code] = hot;
                if (hot) fireHot(code, id);
                if (pass && changed) send(e);
            }
        } else if (held) {
            const bool nobodys = !down && hotTook[code];
            if (!down && swallowed[code]) {
                swallowed[code] = false;
                hotTook[code] = false;
            }
            if (nobodys) {
                const HotKeyID id = std::exchange(hotIds[code], HotKeyID{});
                if (onHotKeyUp && (id.signature || id.id)) onHotKeyUp(id);
            }
            if (pass && !nobodys) send(e);
            // A key the taps took while the keyboard was held: its up is theirs too.
            if (down && !pass) swallowed[code] = true;
        }
        const bool reached = !held && (!frozen || replayed);
        if (reached) appHas[code] = down;
        if (down && throughXtest) unseen[code] = !reached;
        if (!clickGrabs.empty()) followHover();
        flush();
    }

    // A key reported to a grab of ours without its raw event: under this client's passive grab
    // the server gives the raw events to the grab, which selects none (a hot key's release
    // before the program answered its press, say). Which keyboard it came from is not told: the
    // one the user typed on last.
    void keyWithoutRaw(std::uint8_t code, bool down, std::uint32_t sequence) {
        const xcb_input_device_id_t source = lastRawXtest ? xtestKeyboard : xcb_input_device_id_t(0);
        const bool own = ownPost(sequence, source);
        rawKey(code, down, own, own || lastRawXtest, true);
    }

    void corePress(std::uint8_t code, std::uint16_t state) {
        if (lastRaw.code == code && lastRaw.down && lastRaw.decided) return;
        HotKeyID id;
        if (!hotMatches(code, state, &id)) {
            // A grab of the taps that went while the key was on its way (the front application
            // changed): the key was nobody's to take, on to the application.
            if (!grabbed) {
                xcb_allow_events(c, XCB_ALLOW_REPLAY_KEYBOARD, XCB_CURRENT_TIME);
                return;
            }
            // The key came right behind one that made the taps hold the keyboard, before the
            // server had the hold: its passive grab froze the keyboard. The taps had the key as a
            // held one already; the keyboard goes on, held.
            holdFrozen();
            applyGrab();
            return;
        }
        const bool fromPassive = !grabbed;
        if (fromPassive) {
            // A hot key's grab holds the keyboard until the key goes up: hold it ourselves.
            xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
            grabKeyboard();
            swallowed[code] = true;
            hotTook[code] = true;
        }
        if (lastRaw.code == code && lastRaw.down && (lastRaw.own || lastRaw.pass)) fireHot(code, id);
    }

    // ---- posting ----

    void key(std::uint8_t code, bool down) {
        outbox.push_back({code, down, false, postingAsUser});
        if (modifierOfPlace(code)) (postingAsUser ? postedAsUser : ownMods)[code] = down;
    }

    void send(const Event& e) {
        if (e.type == EventType::flagsChanged) {
            const std::uint64_t side = QtKeyEvents::sideBit(e.keyCode);
            const bool down = side ? (e.flags & side) != 0 : (e.flags & QtKeyEvents::modifierFlag(e.keyCode)) != 0;
            bool shifted = false;
            if (const xcb_keysym_t sym = keysymOf(e.keyCode))
                if (const std::uint8_t code = codeForPost(sym, &shifted)) key(code, down);
            return;
        }
        if (e.type != EventType::keyDown && e.type != EventType::keyUp) return;
        if (!e.unicodeText.empty()) {
            if (e.type == EventType::keyDown) typeText(e.unicodeText, e.flags);
            return;
        }
        xcb_keysym_t sym = keysymOf(e.keyCode);
        if (e.keyCode == K::f18 && capsMapped) sym = kF18Sym;
        bool shifted = false;
        std::uint8_t code = byPlace(e.keyCode);
        if (!code) code = sym ? codeForPost(sym, &shifted) : 0;
        if (!code) return;
        const bool down = e.type == EventType::keyDown;
        // A key posted as the hardware's finds the modifiers posted before it held, echoed or not.
        std::uint64_t held = serverFlags();
        if (postingAsUser)
            for (std::size_t m = postedAsUser._Find_first(); m < postedAsUser.size(); m = postedAsUser._Find_next(m))
                held |= modifierOfPlace(std::uint8_t(m));
        // The program's key carries exactly its flags, as a rule that needs a modifier sends its
        // target without it: a modifier the user holds on the XTEST keyboard that they lack is let
        // go around the key, hidden, so that the application still holds it.
        std::array<std::uint8_t, 8> lend{};
        std::size_t lends = 0;
        if (!postingAsUser)
            for (std::size_t m = userMods._Find_first(); m < userMods.size() && lends < lend.size();
                 m = userMods._Find_next(m))
                if (deviceDown[m] && !(e.flags & modifierOfPlace(std::uint8_t(m))))
                    lend[lends++] = std::uint8_t(m);
        for (std::size_t i = 0; i < lends; ++i) outbox.push_back({lend[i], false, false, false, true});
        // Release what the key's own down pressed on its behalf with it.
        const std::uint64_t missing = (e.flags & (F::command | F::shift | F::option | F::control)) & ~held;
        std::array<std::uint8_t, std::size(kFlagKeys)> extra{};
        std::size_t n = 0;
        for (const auto& [flag, mac] : kFlagKeys)
            if (missing & flag) {
                bool s = false;
                if (const std::uint8_t m = codeForPost(keysymOf(mac), &s)) extra[n++] = m;
            }
        for (std::size_t i = 0; i < n; ++i) key(extra[i], true);
        key(code, down);
        for (std::size_t i = n; i-- > 0;) key(extra[i], false);
        for (std::size_t i = lends; i-- > 0;) outbox.push_back({lend[i], true, false, false, true});
    }

    // A key pressed as the hardware's, and a keypad key, goes by its place: a keypad keysym sits
    // on Num Lock's level or on two keys, and the taps read every key by its place. 0 when the
    // keymap has nothing there (then the keysym decides).
    std::uint8_t byPlace(std::int64_t keyCode) {
        if (!postingAsUser && !KeyCharacters::isKeypadOrArrow(keyCode)) return 0;
        if (keyCode == K::keypadClear || (keyCode >= K::leftArrow && keyCode <= K::upArrow)) return 0;
        const std::uint8_t code = X11Session::placeOf(keyCode);
        if (!code || stub) return code;
        if (keymapStale) loadKeymap();
        return symAt(code, 0) ? code : 0;
    }

    // Through the keymap when it types every character, else through the clipboard.
    void typeText(const std::string& text, std::uint64_t /*flags*/) {
        const std::u32string chars = codePoints(text);
        bool typeable = true;
        for (char32_t ch : chars) {
            bool shifted = false;
            if (!codeOf(keysymOfChar(ch), &shifted)) typeable = false;
        }
        if (!typeable) {
            texts.push_back(text);
            Out o;
            o.text = true;
            outbox.push_back(o);
            return;
        }
        for (char32_t ch : chars) {
            bool shifted = false;
            const std::uint8_t code = codeOf(keysymOfChar(ch), &shifted);
            const bool needShift = shifted && !(serverFlags() & F::shift);
            std::uint8_t shift = 0;
            if (needShift) {
                bool s = false;
                shift = codeForPost(keysymOf(K::leftShift), &s);
            }
            if (shift) key(shift, true);
            key(code, true);
            key(code, false);
            if (shift) key(shift, false);
        }
    }

    // ---- the clipboard ----

    // The text at the front of the outbox goes to the clipboard's worker, which tells when it
    // holds the clipboard (clipReady) and when the application has taken the text (clipDone).
    void startText() {
        if (!clipWorker) {   // no clipboard: the text is lost, as a paste into nowhere
            texts.pop_front();
            return;
        }
        clip.phase = Clip::Phase::reading;
        clipWorker->offer(std::move(texts.front()));
        texts.pop_front();
    }

    // Ctrl+V goes before whatever waits behind the text.
    void clipReady() {
        if (clip.phase != Clip::Phase::reading) return;
        outbox.pop_front();
        clip.phase = Clip::Phase::pasting;
        const std::size_t before = outbox.size();
        for (bool down : {true, false}) {
            Event v;
            v.type = down ? EventType::keyDown : EventType::keyUp;
            v.keyCode = K::v;
            v.flags = F::command;
            send(v);
        }
        std::array<Out, 16> keys;
        std::size_t n = 0;
        while (outbox.size() > before && n < keys.size()) {
            keys[n++] = outbox.back();
            outbox.pop_back();
        }
        for (std::size_t i = 0; i < n; ++i) outbox.push_front(keys[i]);
        flush();
    }

    void clipDone() {
        if (clip.phase != Clip::Phase::pasting) return;
        clip.phase = Clip::Phase::idle;
        flush();
    }

    void hiddenKey(std::uint8_t code, bool down) {
        grabKeyboard();
        applyGrab();
        xcb_test_fake_input(c, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        ++hidden[code];
        deviceDown[code] = down;
    }

    void closeBatch() {
        if (batches.empty() || batches.back().ungrab != 0) return;
        for (std::size_t code = lent._Find_first(); code < lent.size(); code = lent._Find_next(code))
            if (!deviceDown[code]) hiddenKey(std::uint8_t(code), true);
        batches.back().ungrab = xcb_ungrab_server(c).sequence;
    }

    // Sends what waits: the applications receive it with the keyboard let go; the up of a key
    // whose down they never saw comes back to this program.
    void flush() {
        if (depth > 0) return;
        for (; !outbox.empty(); outbox.pop_front()) {
            if (outbox.front().text) {
                // A text waits for the one before it and for the reading of the clipboard.
                if (clip.phase != Clip::Phase::idle) break;
                startText();
                if (clip.phase != Clip::Phase::idle) break;
                continue;
            }
            const Out o = outbox.front();
            if (o.asUser) {
                // Outside any batch, and into the grabs as the user's own key would come.
                closeBatch();
                if (swallowed.any() || lent.any() || tapsWaiting()) grabKeyboard();
                else ungrabKeyboard();
                applyGrab();
                xcb_test_fake_input(c, o.down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, o.code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
                continue;
            }
            if (batches.empty() || batches.back().ungrab != 0) batches.push_back({xcb_grab_server(c).sequence, 0});
            if (o.lend) {
                if (deviceDown[o.code] != o.down && userDown[o.code]) hiddenKey(o.code, o.down);
                continue;
            }
            const bool toUs = !o.down && swallowed[o.code] && !appHas[o.code];
            // The user's key through XTEST whose down nobody saw is lent; the program's own key
            // the user's up let go is pressed again first.
            if (o.down && deviceDown[o.code] && unseen[o.code]) {
                hiddenKey(o.code, false);
                lent[o.code] = true;
            } else if (!o.down && appHas[o.code] && !deviceDown[o.code]) {
                hiddenKey(o.code, true);
            }
            sentToUs[o.code] = toUs;
            appHas[o.code] = o.down && !toUs;
            if (toUs) grabKeyboard();
            else ungrabKeyboard();
            applyGrab();
            // The program's own key passes the taps' grab of it, which would freeze the keyboard.
            const bool through = o.down && !toUs && tapGrabs[o.code];
            if (through) xcb_ungrab_key(c, o.code, root, XCB_MOD_MASK_ANY);
            xcb_test_fake_input(c, o.down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, o.code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            if (through) {
                xcb_grab_key(c, 0, root, XCB_MOD_MASK_ANY, o.code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_SYNC);
                for (const auto& [ref, hot] : hots)
                    if (hot.code == o.code) grabCombo(o.code, hot.mods, false);
            }
            deviceDown[o.code] = o.down;
        }
        closeBatch();
        // A lent key's up is the user's, for the taps alone.
        if (swallowed.any() || lent.any() || tapsWaiting()) grabKeyboard();
        else ungrabKeyboard();
        applyGrab();
        // A pump sends once, after its last event.
        if (!pumping) xcb_flush(c);
    }
    bool pumping = false;

    void handle(xcb_generic_event_t* ev) {
        if (typing && typing->handle(ev)) return;
        const std::uint8_t type = ev->response_type & 0x7f;
        if (type == XCB_GE_GENERIC) {
            auto* ge = reinterpret_cast<xcb_ge_generic_event_t*>(ev);
            if (ge->extension != xiOpcode) return;
            if (ge->event_type == XCB_INPUT_RAW_MOTION) {
                motionPending = true;
                return;
            }
            if (ge->event_type == XCB_INPUT_RAW_KEY_PRESS || ge->event_type == XCB_INPUT_RAW_KEY_RELEASE) {
                auto* raw = reinterpret_cast<xcb_input_raw_key_press_event_t*>(ev);
                // While the keyboard is held, its grab and the root window both bring each event.
                const RawId id{raw->time, raw->detail, raw->full_sequence, ge->event_type, raw->sourceid};
                if (id == lastRawId) return;
                lastRawId = id;
                const bool press = ge->event_type == XCB_INPUT_RAW_KEY_PRESS;
                seenRaw[nextSeen++ % seenRaw.size()] = {raw->time, std::uint8_t(raw->detail), press};
                lastRawXtest = raw->sourceid == xtestKeyboard;
                const bool own = ownPost(raw->full_sequence, raw->sourceid);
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
                flush();
            }
            break;
        }
        case XCB_MAPPING_NOTIFY: keymapChanged(); break;
        case XCB_CLIENT_MESSAGE: {
            auto* m = reinterpret_cast<xcb_client_message_event_t*>(ev);
            if (m->window != clip.window || m->type != clipNews) break;
            if (m->data.data32[0] == X11ClipWorker::ready) clipReady();
            else clipDone();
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

    // ---- the front window ----

    std::string textProperty(xcb_window_t w, xcb_atom_t a) {
        auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, a, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
        std::string s;
        if (r) s.assign(static_cast<const char*>(xcb_get_property_value(r)), std::size_t(xcb_get_property_value_length(r)));
        std::free(r);
        return s;
    }

    // The window manager's windows, back to front.
    std::vector<std::uint32_t> clientList() {
        if (!clientStacking) clientStacking = atom("_NET_CLIENT_LIST_STACKING");
        auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, root, clientStacking, XCB_ATOM_WINDOW, 0, 4096), nullptr);
        std::vector<std::uint32_t> out;
        if (r && r->format == 32) {
            const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
            out.assign(v, v + xcb_get_property_value_length(r) / 4);
        }
        std::free(r);
        return out;
    }
    xcb_atom_t clientStacking = 0;

    void activateWindow(xcb_window_t w) {
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = w;
        m.type = activeWindow;
        m.data.data32[0] = 2;   // from a pager: the user's own choice
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&m));
        xcb_flush(c);
    }

    std::optional<std::uint32_t> cardinal(xcb_window_t w, xcb_atom_t a) {
        auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, a, XCB_ATOM_ANY, 0, 1), nullptr);
        std::optional<std::uint32_t> v;
        if (r && xcb_get_property_value_length(r) >= 4) v = *static_cast<const std::uint32_t*>(xcb_get_property_value(r));
        std::free(r);
        return v;
    }
};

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
    for (int i = 0; i < screen && it.rem; ++i) xcb_screen_next(&it);
    d->root = it.data->root;
    d->minCode = setup->min_keycode;
    d->maxCode = setup->max_keycode;

    const xcb_query_extension_reply_t* xi = xcb_get_extension_data(d->c, &xcb_input_id);
    if (!xi || !xi->present) return fail("the X server has no XInput 2");
    auto* version = xcb_input_xi_query_version_reply(d->c, xcb_input_xi_query_version(d->c, 2, 2), nullptr);
    const bool recent = version && (version->major_version > 2 || (version->major_version == 2 && version->minor_version >= 2));
    std::free(version);
    if (!recent) return fail("the X server has no XInput 2.2");
    d->xiOpcode = xi->major_opcode;
    const xcb_query_extension_reply_t* test = xcb_get_extension_data(d->c, &xcb_test_id);
    if (!test || !test->present) return fail("the X server has no XTEST");

    struct {
        xcb_input_event_mask_t head;
        std::uint32_t mask;
    } raw{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
          XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE};
    xcb_input_xi_select_events(d->c, d->root, 1, &raw.head);
    // The keyboard paired with this client's pointer, which its core requests act on.
    if (auto* cp = xcb_input_xi_get_client_pointer_reply(d->c, xcb_input_xi_get_client_pointer(d->c, XCB_NONE), nullptr)) {
        if (auto* r = xcb_input_xi_query_device_reply(d->c, xcb_input_xi_query_device(d->c, cp->deviceid), nullptr)) {
            if (auto it = xcb_input_xi_query_device_infos_iterator(r); it.rem) d->keyboard = it.data->attachment;
            std::free(r);
        }
        std::free(cp);
    }
    // XI 2 names no XTEST device as such; the server names each master's after it.
    if (auto* r = xcb_input_xi_query_device_reply(d->c, xcb_input_xi_query_device(d->c, XCB_INPUT_DEVICE_ALL), nullptr)) {
        for (auto it = xcb_input_xi_query_device_infos_iterator(r); it.rem; xcb_input_xi_device_info_next(&it)) {
            const std::string name(xcb_input_xi_device_info_name(it.data), it.data->name_len);
            if (it.data->type == XCB_INPUT_DEVICE_TYPE_SLAVE_KEYBOARD && it.data->attachment == d->keyboard &&
                name.ends_with(" XTEST keyboard"))
                d->xtestKeyboard = it.data->deviceid;
        }
        std::free(r);
    }
    if (auto* r = xcb_xkb_use_extension_reply(d->c, xcb_xkb_use_extension(d->c, 1, 0), nullptr)) {
        d->xkb = r->supported;
        std::free(r);
    }
    d->typing = X11Keymap::open(d->c);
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
    xcb_flush(d->c);
    d->clipWorker = X11ClipWorker::start(display, d->c, d->clip.window);
    d->findSpares();
    auto session = std::unique_ptr<X11Session>(new X11Session(std::move(d)));
    session->restoreCapsIfLeft();
    session->sync();
    return session;
}

X11Session::X11Session(std::unique_ptr<Impl> d) : d_(std::move(d)) {}

X11Session::~X11Session() {
    Impl& d = *d_;
    if (d.stub) return;
    d.ungrabKeyboard();
    d.applyGrab();
    xcb_ungrab_key(d.c, XCB_GRAB_ANY, d.root, XCB_MOD_MASK_ANY);
    xcb_ungrab_button(d.c, XCB_BUTTON_INDEX_ANY, d.root, XCB_MOD_MASK_ANY);
    if (d.capsMapped) mapCapsToF18(false);
    d.unbindSpares();
    d.clipWorker.reset();
    d.roundTrip();
}

int X11Session::fd() const { return xcb_get_file_descriptor(d_->c); }

namespace {

// Handles first and every event queued behind it, then sends what is waiting.
void drain(X11Session::Impl& d, xcb_generic_event_t* first) {
    ++d.depth;
    d.pumping = true;
    for (xcb_generic_event_t* ev = first; ev; ev = xcb_poll_for_queued_event(d.c)) {
        --d.depth;
        d.handle(ev);
        ++d.depth;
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
    if (xcb_generic_event_t* ev = xcb_poll_for_queued_event(d_->c)) drain(*d_, ev);
}

void X11Session::sync() {
    xcb::roundTrip(d_->c);
    pump();
}

bool X11Session::asciiInput() const { return !d_->typing || d_->typing->asciiCapable(); }

std::uint8_t X11Session::placeOf(std::int64_t keyCode) {
    static const std::array<std::uint8_t, 512> table = [] {
        std::array<std::uint8_t, 512> t{};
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
        const std::size_t at = std::size_t(code - d->minCode) * 2;
        d->keymap[at] = sym;
        if (sym >= 'a' && sym <= 'z') d->keymap[at + 1] = sym - 0x20;
        if (sym >= '0' && sym <= '9') d->keymap[at + 1] = xcb_keysym_t(shiftedDigits[sym - '0']);
    }
    d->keymapStale = false;
    d->indexKeymap();
    d->findSpares();
    return std::unique_ptr<X11Session>(new X11Session(std::move(d)));
}

void X11Session::setPrimaryOrigin(Point rootOrigin) {
    d_->originX = rootOrigin.x;
    d_->originY = rootOrigin.y;
}

void X11Session::setKeyboardType(std::int64_t type) { d_->keyboardType = type; }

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

// ---- hot keys -----------------------------------------------------------------------------------

X11HotKeys::~X11HotKeys() {
    for (auto ref : std::vector<HotKeyRef>(refs_)) unregisterHotKey(ref);
}

void X11HotKeys::installPressHandler(PressHandler handler) { session_.impl().onHotKey = std::move(handler); }

void X11HotKeys::installReleaseHandler(PressHandler handler) { session_.impl().onHotKeyUp = std::move(handler); }

std::optional<HotKeyRef> X11HotKeys::registerHotKey(std::uint32_t keyCode, std::uint32_t carbonModifiers, HotKeyID id) {
    auto& d = session_.impl();
    const std::uint8_t code = X11Session::placeOf(keyCode);
    if (!code) return std::nullopt;
    const std::uint16_t mods = xModsOfCarbon(carbonModifiers);
    for (const auto& [ref, hot] : d.hots)
        if (hot.code == code && hot.mods == mods) return std::nullopt;
    // Under the taps' grab the key is this program's already; while a key field records, the
    // grab waits for its end.
    if (!d.recording && !d.tapGrabs[code] && !d.grabCombo(code, mods, false)) return std::nullopt;
    const HotKeyRef ref = d.nextRef++;
    d.hots[ref] = {code, mods, id};
    refs_.push_back(ref);
    xcb_flush(d.c);
    return ref;
}

void X11HotKeys::giveWayToRecording(bool recording) {
    auto& d = session_.impl();
    if (d.recording == recording) return;
    d.recording = recording;
    if (recording) {
        d.lockWhileRecording = d.serverLocked();
        xcb_ungrab_key(d.c, XCB_GRAB_ANY, d.root, XCB_MOD_MASK_ANY);
        d.tapGrabs.reset();
    } else {
        if (d.lockWhileRecording) d.setServerLock(*std::exchange(d.lockWhileRecording, std::nullopt));
        std::bitset<256> hot;
        for (const auto& [ref, h] : d.hots) hot[h.code] = true;
        for (int code = 0; code < 256; ++code)
            if (hot[std::size_t(code)]) d.regrab(std::uint8_t(code));
        d.updateTapGrabs();
    }
    xcb_flush(d.c);
}

void X11HotKeys::unregisterHotKey(HotKeyRef ref) {
    auto& d = session_.impl();
    auto it = d.hots.find(ref);
    if (it == d.hots.end()) return;
    const std::uint8_t code = it->second.code;
    d.hots.erase(it);
    std::erase(refs_, ref);
    d.regrab(code);
    xcb_flush(d.c);
}

// ---- taps ---------------------------------------------------------------------------------------

namespace {

class X11Tap final : public EventTap {
public:
    X11Tap(X11Session::Impl& d, X11Session::Impl::Tap tap, bool head) : d_(d), tap_(std::move(tap)) {
        if (head) d_.taps.insert(d_.taps.begin(), &tap_);
        else d_.taps.push_back(&tap_);
    }
    ~X11Tap() override {
        std::erase(d_.taps, &tap_);
        d_.updateTapGrabs();
        d_.updateClickGrabs();
    }
    void setEnabled(bool enabled) override {
        if (tap_.enabled == enabled) return;
        tap_.enabled = enabled;
        d_.updateTapGrabs();
        d_.updateClickGrabs();
    }
    void takeClicks(std::vector<std::uint64_t> modifiers) override {
        if (modifiers == tap_.clicks) return;
        tap_.clicks = std::move(modifiers);
        d_.updateClickGrabs();
    }
    bool enabled() const override { return tap_.enabled; }
    void holdKeys(bool waiting) override {
        if (tap_.waiting == waiting) return;
        tap_.waiting = waiting;
        d_.flush();
    }
    void takeKeys(std::vector<TakenKey> keys) override {
        if (keys == tap_.taken) return;
        tap_.taken = std::move(keys);
        d_.updateTapGrabs();
    }

private:
    X11Session::Impl& d_;
    X11Session::Impl::Tap tap_;
};

} // namespace

std::unique_ptr<EventTap> X11EventTaps::createSessionTap(std::uint64_t mask, bool headInsert, bool listenOnly,
                                                         TapCallback callback) {
    return std::make_unique<X11Tap>(session_.impl(), X11Session::Impl::Tap{mask, listenOnly, std::move(callback), true, false, {}, {}}, headInsert);
}

std::optional<std::vector<std::string>> X11EventTaps::attachedKeyboards() const {
    auto& d = session_.impl();
    auto* r = xcb_input_xi_query_device_reply(d.c, xcb_input_xi_query_device(d.c, XCB_INPUT_DEVICE_ALL), nullptr);
    if (!r) return std::nullopt;
    std::vector<std::string> names;
    for (auto it = xcb_input_xi_query_device_infos_iterator(r); it.rem; xcb_input_xi_device_info_next(&it)) {
        if (it.data->type != XCB_INPUT_DEVICE_TYPE_SLAVE_KEYBOARD) continue;
        std::string name(xcb_input_xi_device_info_name(it.data), it.data->name_len);
        if (name.find("XTEST") == std::string::npos) names.push_back(name);
    }
    std::free(r);
    return names;
}

// ---- posting ------------------------------------------------------------------------------------

std::uint64_t X11EventPost::flagsState(SourceState state) const {
    if (state == SourceState::privateState) return 0;
    return session_.impl().serverFlags();
}

bool X11EventPost::canPressKey(std::int64_t keyCode) const {
    auto& d = session_.impl();
    if (d.stub) return true;
    if (d.keymapStale) d.loadKeymap();
    if (const std::uint8_t code = X11Session::placeOf(keyCode); code && d.symAt(code, 0)) return true;
    bool shifted = false;
    const xcb_keysym_t sym = keysymOf(keyCode);
    return sym && d.codeOf(sym, &shifted);
}

void X11EventPost::post(const Event& event, PostLocation location) {
    if (event.type != EventType::keyDown && event.type != EventType::keyUp && event.type != EventType::flagsChanged) {
        pointer_.post(event, location);
        return;
    }
    auto& d = session_.impl();
    // An unmarked key posted at the hardware's level goes through the taps, as on the Mac.
    d.postingAsUser = location == PostLocation::hid && event.sourceUserData == 0;
    d.send(event);
    d.postingAsUser = false;
    d.flush();
}

// ---- the front application ----------------------------------------------------------------------

X11Workspace::X11Workspace(X11Session& session, Workspace& rest, std::int32_t ownPid, std::vector<std::string> appFolders)
    : session_(session), rest_(rest), ownPid_(ownPid), appFolders_(std::move(appFolders)) {
    ownBundleID = rest.ownBundleID;
    session_.impl().onFront = [this] { frontChanged(); };
    session_.impl().onClients = [this] { clientsChanged(); };
    for (std::uint32_t w : session_.impl().clientList()) windows_.emplace_back(w, appOfWindow(w));
    front_ = frontmostApplication();
    session_.impl().front = front_ ? std::optional(front_->bundleID) : std::nullopt;
}

X11Workspace::~X11Workspace() {
    session_.impl().onFront = nullptr;
    session_.impl().onClients = nullptr;
}

void X11Workspace::openApplication(const std::filesystem::path& app, const OpenOptions& options, OpenCompletion completion) {
    std::error_code ec;
    if (app.extension() != ".desktop" || !std::filesystem::is_regular_file(app, ec)) {
        rest_.openApplication(app, options, std::move(completion));
        return;
    }
    auto& d = session_.impl();
    const std::string id = app.stem().string();
    entries_.reset();   // the entry may be new since the entries were read
    if (!options.newInstance)
        for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
            if (it->second.bundleID == id) {
                if (options.activate) d.activateWindow(it->first);
                soon([completion = std::move(completion), found = it->second] {
                    if (completion) completion({found, std::nullopt});
                });
                return;
            }
    const Launched launched = launchDesktopEntry(app, d.display, options.arguments);
    if (launched.error) {
        soon([completion = std::move(completion), error = *launched.error] {
            if (completion) completion({std::nullopt, error});
        });
        return;
    }
    const std::uint64_t serial = ++nextOpening_;
    openings_.push_back({id, launched.pid, options.activate, std::move(completion), id, serial});
    if (after)
        after(kWindowWait, [this, serial, life = std::weak_ptr<int>(life_)] {
            if (!life.expired()) givenUp(serial);
        });
}

// An application that started but shows no window is given up: what waited for it hears why.
void X11Workspace::givenUp(std::uint64_t serial) {
    const auto it = std::find_if(openings_.begin(), openings_.end(), [serial](const Opening& o) { return o.serial == serial; });
    if (it == openings_.end()) return;
    OpenCompletion done = std::move(it->completion);
    openings_.erase(it);
    if (done) done({std::nullopt, L("%@ 秒待っても、ウインドウが開きませんでした", std::to_string(int(kWindowWait)))});
}

ObserverID X11Workspace::observeQuit(std::function<void(const RunningApp&)> observer) {
    const ObserverID id = next_++;
    restQuit_[id] = rest_.observeQuit(observer);
    quitObservers_[id] = std::move(observer);
    return id;
}

ObserverID X11Workspace::observeLaunch(std::function<void(const RunningApp&)> observer) {
    const ObserverID id = next_++;
    restLaunch_[id] = rest_.observeLaunch(observer);
    launchObservers_[id] = std::move(observer);
    return id;
}

// An application launched when its first window appears; what waited for it goes on then.
void X11Workspace::clientsChanged() {
    auto& d = session_.impl();
    std::vector<std::pair<std::uint32_t, RunningApp>> now;
    for (std::uint32_t w : d.clientList()) {
        auto known = std::find_if(windows_.begin(), windows_.end(), [w](const auto& e) { return e.first == w; });
        now.emplace_back(w, known != windows_.end() ? known->second : appOfWindow(w));
    }
    auto sameApp = [](const RunningApp& a, const RunningApp& b) {
        return a.pid && b.pid ? a.pid == b.pid : a.bundleID == b.bundleID;
    };
    std::vector<std::pair<std::uint32_t, RunningApp>> launched;
    for (const auto& client : now) {
        const RunningApp& app = client.second;
        if (app.pid == ownPid_) continue;
        auto had = [&](const auto& e) { return sameApp(e.second, app); };
        if (std::none_of(windows_.begin(), windows_.end(), had) && std::none_of(launched.begin(), launched.end(), had))
            launched.push_back(client);
    }
    // An application quits with its last window.
    std::vector<RunningApp> quit;
    for (const auto& client : windows_) {
        const RunningApp& app = client.second;
        if (app.pid == ownPid_) continue;
        auto has = [&](const auto& e) { return sameApp(e.second, app); };
        auto same = [&](const RunningApp& q) { return sameApp(q, app); };
        if (std::none_of(now.begin(), now.end(), has) && std::none_of(quit.begin(), quit.end(), same)) quit.push_back(app);
    }
    windows_ = std::move(now);
    for (const RunningApp& app : quit)
        for (const auto& [id, observer] : std::map(quitObservers_)) observer(app);
    for (const auto& [w, app] : launched) {
        for (const auto& [id, observer] : std::map(launchObservers_)) observer(app);
        for (auto it = openings_.begin(); it != openings_.end();) {
            if (it->pid != app.pid && it->id != app.bundleID) {
                ++it;
                continue;
            }
            if (it->activate) d.activateWindow(w);
            OpenCompletion done = std::move(it->completion);
            it = openings_.erase(it);
            if (done) done({app, std::nullopt});
        }
    }
}

std::optional<RunningApp> X11Workspace::frontmostApplication() const {
    auto& d = session_.impl();
    const auto window = d.cardinal(d.root, d.activeWindow);
    if (!window || *window == 0) return std::nullopt;
    return appOfWindow(*window);
}

std::vector<RunningApp> X11Workspace::runningApplications() const {
    std::vector<RunningApp> apps = rest_.runningApplications();
    auto& d = session_.impl();
    for (std::uint32_t w : d.clientList()) {
        const std::int32_t pid = std::int32_t(d.cardinal(w, d.wmPid).value_or(0));
        if (pid == 0 || pid == ownPid_) continue;
        if (std::any_of(apps.begin(), apps.end(), [pid](const RunningApp& a) { return a.pid == pid; })) continue;
        apps.push_back(appOfWindow(w));
    }
    return apps;
}

bool X11Workspace::activate(std::int32_t pid, ActivateOption option) {
    auto& d = session_.impl();
    if (pid != 0 && pid != ownPid_) {
        const auto list = d.clientList();
        // The stacking list's last is the front.
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (std::int32_t(d.cardinal(*it, d.wmPid).value_or(0)) == pid) {
                d.activateWindow(*it);
                return true;
            }
    }
    return rest_.activate(pid, option);
}

RunningApp X11Workspace::appOfWindow(std::uint32_t window) const {
    auto& d = session_.impl();
    const std::int32_t pid = std::int32_t(d.cardinal(window, d.wmPid).value_or(0));
    const std::string cls = d.textProperty(window, XCB_ATOM_WM_CLASS);
    const std::string instance = cls.substr(0, cls.find('\0'));
    std::string klass = cls.size() > instance.size() + 1 ? cls.substr(instance.size() + 1) : std::string();
    if (auto end = klass.find('\0'); end != std::string::npos) klass.resize(end);
    return appOf(pid, instance, klass);
}

RunningApp X11Workspace::appOf(std::int32_t pid, const std::string& wmInstance, const std::string& wmClass) const {
    RunningApp app;
    app.pid = pid;
    if (pid != 0 && pid == ownPid_) {
        app.bundleID = ownBundleID;
        app.name = "Varnok";
        return app;
    }
    if (!entries_) {
        entries_.emplace();
        for (const auto& folder : appFolders_) {
            std::error_code ec;
            for (const auto& f : std::filesystem::directory_iterator(folder, ec)) {
                if (f.path().extension() != ".desktop") continue;
                std::ifstream in(f.path());
                Entry e;
                e.id = f.path().stem().string();
                e.location = f.path();
                std::string line;
                bool main = false;
                while (std::getline(in, line)) {
                    if (!line.empty() && line[0] == '[') main = line == "[Desktop Entry]";
                    if (!main) continue;
                    if (line.rfind("Name=", 0) == 0) e.name = line.substr(5);
                    if (line.rfind("StartupWMClass=", 0) == 0) e.wmClass = line.substr(15);
                    if (line.rfind("Exec=", 0) == 0) {
                        std::istringstream words(line.substr(5));
                        words >> e.exec;
                        e.exec = std::filesystem::path(e.exec).filename().string();
                    }
                }
                // The first folder with an id wins, as XDG looks them up.
                if (std::none_of(entries_->begin(), entries_->end(), [&](const Entry& o) { return o.id == e.id; }))
                    entries_->push_back(std::move(e));
            }
        }
    }
    std::string exe;
    if (pid > 0) {
        std::error_code ec;
        exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).filename().string();
    }
    const Entry* found = nullptr;
    for (const auto& e : *entries_)
        if (!e.wmClass.empty() && (e.wmClass == wmClass || e.wmClass == wmInstance)) found = &e;
    if (!found && !exe.empty())
        for (const auto& e : *entries_)
            if (e.exec == exe) found = &e;
    if (found) {
        app.bundleID = found->id;
        app.name = found->name.empty() ? found->id : found->name;
        app.location = found->location;
    } else {
        app.bundleID = wmClass.empty() ? wmInstance : wmClass;
        app.name = app.bundleID;
    }
    return app;
}

void X11Workspace::frontChanged() {
    auto now = frontmostApplication();
    if (now == front_) return;
    const bool sameApp = now && front_ && now->bundleID == front_->bundleID && now->pid == front_->pid;
    front_ = now;
    auto& d = session_.impl();
    d.front = now ? std::optional(now->bundleID) : std::nullopt;
    d.updateTapGrabs();
    if (!now || sameApp) return;
    for (const auto& [id, observer] : std::map(observers_)) observer(*now);
}

ObserverID X11Workspace::observeFrontApplication(std::function<void(const RunningApp&)> observer) {
    const ObserverID id = next_++;
    observers_[id] = std::move(observer);
    return id;
}

void X11Workspace::removeObserver(ObserverID id) {
    if (auto it = restLaunch_.find(id); it != restLaunch_.end()) {
        if (it->second) rest_.removeObserver(it->second);
        restLaunch_.erase(it);
        launchObservers_.erase(id);
        return;
    }
    if (auto it = restQuit_.find(id); it != restQuit_.end()) {
        if (it->second) rest_.removeObserver(it->second);
        restQuit_.erase(it);
        quitObservers_.erase(id);
        return;
    }
    if (observers_.erase(id) == 0) rest_.removeObserver(id);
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
