// The user's keys and clicks as the session sees them: the server's grabs, the taps run on each key,
// the pointer while a taken combination is held, and the hot keys.

#include "platform/linux/X11SessionImpl.h"
#include "platform/AppID.h"

#include <xcb/xinput.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace varnok::platform {

namespace {

std::uint16_t xModsOfCarbon(std::uint32_t m) {
    std::uint16_t x = 0;
    if (m & 0x100) x |= XCB_MOD_MASK_CONTROL;   // ⌘ is Ctrl here, as in the menus
    if (m & 0x200) x |= XCB_MOD_MASK_SHIFT;
    if (m & 0x800) x |= XCB_MOD_MASK_1;
    if (m & 0x1000) x |= XCB_MOD_MASK_4;
    return x;
}

} // namespace

void X11Session::Impl::applyGrab() {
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
void X11Session::Impl::holdFrozen() {
    // With the server held between the core grab's end and the hold, so that no key of another
    // client's (a key typed through XTEST) reaches the application in between.
    xcb_grab_server(c);
    caughtFrom = xcb_grab_keyboard(c, 0, holdWindow ? holdWindow : root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC,
                                   XCB_GRAB_MODE_ASYNC).sequence;
    xcb_discard_reply(c, caughtFrom);
    caughtTo = xcb_ungrab_keyboard(c, XCB_CURRENT_TIME).sequence;
    grabKeyboard();
    serverGrabbed = false;
    applyGrab();
    xcb_ungrab_server(c);
}

bool X11Session::Impl::failed(xcb_connection_t* c, xcb_void_cookie_t cookie) {
    xcb_generic_error_t* e = xcb_request_check(c, cookie);
    std::free(e);
    return e != nullptr;
}

// Grabs one combination with the lock keys in every state; false when another client holds it.
bool X11Session::Impl::grabCombo(std::uint8_t code, std::uint16_t mods, bool sync) {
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
void X11Session::Impl::regrab(std::uint8_t code) {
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

bool X11Session::Impl::applies(const TakenKey& k) const {
    if (k.where == TakenKey::Where::everywhere) return true;
    const bool listed = front && listsApp(k.apps, *front);
    return k.where == TakenKey::Where::only ? listed : !listed;
}

void X11Session::Impl::updateTapGrabs() {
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

std::uint64_t X11Session::Impl::heldFlags() const {
    std::uint64_t f = 0;
    for (std::size_t code = userMods._Find_first(); code < userMods.size(); code = userMods._Find_next(code)) {
        const std::int64_t mac = downAs[code];
        f |= QtKeyEvents::sideBit(mac) | QtKeyEvents::modifierFlag(mac);
    }
    return f;
}

// The generic flags the server holds now, from the user's keys and the program's own.
std::uint64_t X11Session::Impl::serverFlags() const {
    std::uint64_t f = heldFlags() & ~F::deviceSides;
    for (std::size_t code = ownMods._Find_first(); code < ownMods.size(); code = ownMods._Find_next(code))
        f |= modifierOfPlace(std::uint8_t(code));
    return f;
}

Event X11Session::Impl::eventOf(std::uint8_t code, bool down) {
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

bool X11Session::Impl::hotMatches(std::uint8_t code, std::uint16_t state, HotKeyID* id) const {
    const std::uint16_t mods = state & std::uint16_t(XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4);
    for (const auto& [ref, hot] : hots)
        if (hot.code == code && hot.mods == mods) {
            *id = hot.id;
            return true;
        }
    return false;
}

std::uint16_t X11Session::Impl::xState(std::uint64_t flags) const {
    std::uint16_t x = 0;
    if (flags & F::command) x |= XCB_MOD_MASK_CONTROL;
    if (flags & F::shift) x |= XCB_MOD_MASK_SHIFT;
    if (flags & F::option) x |= XCB_MOD_MASK_1;
    if (flags & F::control) x |= XCB_MOD_MASK_4;
    return x;
}

void X11Session::Impl::fireHot(std::uint8_t code, HotKeyID id) {
    hotIds[code] = id;
    if (onHotKey) onHotKey(id);
}

// Runs the taps that want e, head-inserted first; false when one drops it. A tap that goes
// meanwhile is not called.
bool X11Session::Impl::runTaps(Event& e) {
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

std::uint64_t X11Session::Impl::flagsOfState(std::uint16_t state) {
    std::uint64_t f = 0;
    if (state & XCB_MOD_MASK_CONTROL) f |= F::command;
    if (state & XCB_MOD_MASK_SHIFT) f |= F::shift;
    if (state & XCB_MOD_MASK_1) f |= F::option;
    if (state & XCB_MOD_MASK_4) f |= F::control;
    return f;
}

void X11Session::Impl::updateClickGrabs() {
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
void X11Session::Impl::followHover() {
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

Event X11Session::Impl::mouseEvent(EventType type, std::int16_t x, std::int16_t y, std::uint16_t state) const {
    Event e;
    e.type = type;
    e.location = {double(x) - originX, double(y) - originY};
    e.flags = flagsOfState(state);
    return e;
}

void X11Session::Impl::buttonPress(const xcb_button_press_event_t& b) {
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

void X11Session::Impl::pointerMoved(const xcb_motion_notify_event_t& m) {
    if (!dragging) return;
    Event e = mouseEvent(EventType::leftMouseDragged, m.root_x, m.root_y, m.state);
    runTaps(e);
    flush();
}

void X11Session::Impl::buttonRelease(const xcb_button_release_event_t& b) {
    if (!dragging || b.detail != XCB_BUTTON_INDEX_1) return;
    dragging = false;
    Event e = mouseEvent(EventType::leftMouseUp, b.root_x, b.root_y, b.state);
    runTaps(e);
    followHover();
    flush();
}

// One pointer move for the taps after a pump that brought raw motion.
void X11Session::Impl::hoverMoved() {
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
bool X11Session::Impl::ownPost(std::uint32_t sequence, xcb_input_device_id_t source) {
    while (!batches.empty() && batches.front().ungrab < sequence) batches.pop_front();
    if (xtestKeyboard && source != xtestKeyboard) return false;
    return !batches.empty() && batches.front().grab < sequence && sequence < batches.front().ungrab;
}

// caught: a core grab of ours took the key, so no application saw it.
void X11Session::Impl::rawKey(std::uint8_t code, bool down, bool own, bool throughXtest, bool caught) {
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
        // The up of a key the program took is its own too, whatever the taps say of it now (one
        // that lost its rule or its tap meanwhile): the application never saw the down.
        const bool taken = !down && swallowed[code];
        if (taken) {
            swallowed[code] = false;
            hotTook[code] = false;
        }
        if (nobodys) {
            const HotKeyID id = std::exchange(hotIds[code], HotKeyID{});
            if (onHotKeyUp && (id.signature || id.id)) onHotKeyUp(id);
        }
        if (pass && !nobodys && !(taken && !appHas[code])) send(e);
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
void X11Session::Impl::keyWithoutRaw(std::uint8_t code, bool down, std::uint32_t sequence) {
    const xcb_input_device_id_t source = lastRawXtest ? xtestKeyboard : xcb_input_device_id_t(0);
    const bool own = ownPost(sequence, source);
    rawKey(code, down, own, own || lastRawXtest, true);
}

void X11Session::Impl::corePress(std::uint8_t code, std::uint16_t state) {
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
        // A hot key's grab holds the keyboard until the key goes up: hold it ourselves, with the
        // server held from the one to the other, so that the key's up cannot fall between them
        // and reach the application alone.
        xcb_grab_server(c);
        xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
        grabKeyboard();
        applyGrab();
        xcb_ungrab_server(c);
        swallowed[code] = true;
        hotTook[code] = true;
    }
    if (lastRaw.code == code && lastRaw.down && (lastRaw.own || lastRaw.pass)) fireHot(code, id);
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

} // namespace varnok::platform
