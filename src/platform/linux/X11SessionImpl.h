#pragma once
// What the units of the X11 session share: its state, and the key tables more than one of them reads.
// Private to the X11 session's units (X11Desktop, X11ServerKeymap, X11Input, X11Posting, X11Workspace).

#include "platform/linux/X11Desktop.h"

#include "platform/KeyCodes.h"
#include "platform/linux/X11Clipboard.h"
#include "platform/linux/X11Keymap.h"
#include "platform/linux/XcbCalls.h"
#include "platform/qt/QtKeyEvents.h"

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <deque>
#include <unordered_map>
#include <utility>

namespace varnok::platform {

namespace K = KeyCode;
namespace F = EventFlags;

constexpr std::uint16_t kLock = XCB_MOD_MASK_LOCK;
constexpr std::uint16_t kNumLock = XCB_MOD_MASK_2;
constexpr xcb_keysym_t kF18Sym = 0xffcf;
constexpr xcb_keysym_t kCapsSym = 0xffe5;
constexpr std::uint8_t kCapsPlace = 66;
constexpr const char* kCapsRecord = "_VARNOK_CAPS_MAPPED";

// What a virtual key code types on a US keyboard: posting looks this up in the current keymap.
inline xcb_keysym_t keysymOf(std::int64_t code) {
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

inline std::int64_t macOfPlace(std::uint8_t x) { return QtKeyEvents::keyCodeForXkb(x).value_or(-1); }

// The generic modifier flag each key place makes, 0 for the keys that are no modifier.
inline std::uint64_t modifierOfPlace(std::uint8_t x) {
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
        bool barrier = false;  // what follows waits until the paste before was read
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
    // Into a terminal it goes as the primary selection too, pasted with the terminal's own key:
    // the paste ends with the first selection read, and the other's news of that paste are stale.
    struct Paste {
        std::string text;
        bool primary = false;       // as the primary selection too
        bool terminalKey = false;   // Shift+Insert rather than Ctrl+V
    };
    struct Clip {
        enum class Phase { idle, reading, pasting } phase = Phase::idle;
        xcb_window_t window = 0;   // where the worker's news arrive
        bool terminalKey = false;
        int readyOwed = 0;
        std::array<bool, 2> inPaste{};   // the clipboard's worker, the primary selection's
        std::array<int, 2> stale{};
        std::array<std::uint64_t, 2> serial{};   // the paste's number at each worker
    } clip;
    std::deque<Paste> texts;
    std::unique_ptr<X11ClipWorker> clipWorker, primaryWorker;
    // Set by the workspace: whether the front window is a terminal's.
    std::function<bool()> frontIsTerminal;
    void pushPaste(std::string text, bool terminal);
    X11ClipWorker* workerAt(std::size_t i) const { return i == 0 ? clipWorker.get() : primaryWorker.get(); }
    // What the user's keys type, for the taps that only listen.
    std::unique_ptr<X11Keymap> typing;
    xcb_atom_t clipNews = 0;

    ~Impl() {
        clipWorker.reset();
        primaryWorker.reset();
        if (c) xcb_disconnect(c);
    }

    xcb_atom_t atom(const char* name) { return xcb::atom(c, name); }

    // X11Desktop.cpp: the connection
    void roundTrip();

    // X11ServerKeymap.cpp: the server's keymap and its lock
    void keymapChanged() { keymapStale = true; }
    void loadKeymap();

    // Each keysym's first code, the unshifted level before the shifted one, as codeOf searched
    // them: a post looks its key up here instead of walking the keymap.
    std::unordered_map<xcb_keysym_t, std::uint16_t> symIndex;   // code, and 0x100 when shifted
    void indexKeymap();
    xcb_keysym_t symAt(int code, int level) const;
    void findSpares();
    std::uint8_t codeOf(xcb_keysym_t sym, bool* shifted);
    bool stub = false;   // the benchmarks' connection, which answers nothing

    std::uint8_t codeForPost(xcb_keysym_t sym, bool* shifted);
    void unbindSpares();
    bool serverLocked();
    void setServerLock(bool on);

    // X11Input.cpp: grabs, the user's keys and the pointer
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
    void applyGrab();
    void settleGrab();
    void holdFrozen();
    // The keys that came between holdFrozen's grab and its end went to it, not to any application.
    std::uint32_t caughtFrom = 0, caughtTo = 0;
    bool caught(std::uint32_t sequence) const { return sequence >= caughtFrom && sequence < caughtTo; }

    static bool failed(xcb_connection_t* c, xcb_void_cookie_t cookie);
    bool grabCombo(std::uint8_t code, std::uint16_t mods, bool sync);
    void regrab(std::uint8_t code);
    bool applies(const TakenKey& k) const;
    void updateTapGrabs();
    std::uint64_t heldFlags() const;
    std::uint64_t serverFlags() const;
    Event eventOf(std::uint8_t code, bool down);
    bool hotMatches(std::uint8_t code, std::uint16_t state, HotKeyID* id) const;
    std::uint16_t xState(std::uint64_t flags) const;
    void fireHot(std::uint8_t code, HotKeyID id);
    bool runTaps(Event& e);
    static std::uint64_t flagsOfState(std::uint16_t state);
    void updateClickGrabs();
    void followHover();
    Event mouseEvent(EventType type, std::int16_t x, std::int16_t y, std::uint16_t state) const;
    void buttonPress(const xcb_button_press_event_t& b);
    void pointerMoved(const xcb_motion_notify_event_t& m);
    void buttonRelease(const xcb_button_release_event_t& b);
    void hoverMoved();
    bool ownPost(std::uint32_t sequence, xcb_input_device_id_t source);
    void rawKey(std::uint8_t code, bool down, bool own, bool throughXtest, bool caught = false);
    void keyWithoutRaw(std::uint8_t code, bool down, std::uint32_t sequence);
    void corePress(std::uint8_t code, std::uint16_t state);
    // X11Posting.cpp: posting, and text through the clipboard
    void key(std::uint8_t code, bool down);
    void send(const Event& e);
    std::uint8_t byPlace(std::int64_t keyCode);
    void typeText(const std::string& text, std::uint64_t /*flags*/);
    void startText();
    void clipReady(int worker);
    void clipDone(int worker);
    void hiddenKey(std::uint8_t code, bool down);
    void closeBatch();
    void flush();
    bool pumping = false;

    // X11Desktop.cpp: the connection
    void handle(xcb_generic_event_t* ev);

    // X11Workspace.cpp: the window manager's windows
    std::string textProperty(xcb_window_t w, xcb_atom_t a);
    std::vector<std::uint32_t> clientList();
    xcb_atom_t clientStacking = 0;
    void activateWindow(xcb_window_t w);
    std::optional<std::uint32_t> cardinal(xcb_window_t w, xcb_atom_t a);
};

} // namespace varnok::platform
