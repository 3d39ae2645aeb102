// What the taps and the program post: keys through XTEST in batches told from the user's keys, and text
// the keymap cannot type pasted through the clipboard.

#include "platform/linux/X11SessionImpl.h"

#include "platform/virtual/KeyCharacters.h"

#include <xcb/xtest.h>

#include <string>

namespace varnok::platform {

namespace {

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

// The modifier key posted for each generic flag.
constexpr std::pair<std::uint64_t, std::int64_t> kFlagKeys[] = {
    {F::command, K::leftCommand}, {F::shift, K::leftShift}, {F::option, K::leftOption}, {F::control, K::leftControl}};

} // namespace

void X11Session::Impl::key(std::uint8_t code, bool down) {
    outbox.push_back({code, down, false, postingAsUser});
    if (modifierOfPlace(code)) (postingAsUser ? postedAsUser : ownMods)[code] = down;
}

void X11Session::Impl::send(const Event& e) {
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
std::uint8_t X11Session::Impl::byPlace(std::int64_t keyCode) {
    if (!postingAsUser && !KeyCharacters::isKeypadOrArrow(keyCode)) return 0;
    if (keyCode == K::keypadClear || (keyCode >= K::leftArrow && keyCode <= K::upArrow)) return 0;
    const std::uint8_t code = X11Session::placeOf(keyCode);
    if (!code || stub) return code;
    if (keymapStale) loadKeymap();
    return symAt(code, 0) ? code : 0;
}

// Through the keymap when it types every character, else through the clipboard.
void X11Session::Impl::typeText(const std::string& text, std::uint64_t /*flags*/) {
    const std::u32string chars = codePoints(text);
    bool typeable = true;
    for (char32_t ch : chars) {
        bool shifted = false;
        if (!codeOf(keysymOfChar(ch), &shifted)) typeable = false;
    }
    if (!typeable) {
        pushPaste(text, frontIsTerminal && frontIsTerminal());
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

void X11Session::Impl::pushPaste(std::string text, bool terminal) {
    texts.push_back({std::move(text), terminal, terminal});
    Out o;
    o.text = true;
    outbox.push_back(o);
}

// The text at the front of the outbox goes to the selections' workers, which tell when they hold
// their selection (clipReady) and when the application has taken the text (clipDone).
void X11Session::Impl::startText() {
    Paste paste = std::move(texts.front());
    texts.pop_front();
    X11ClipWorker* workers[2] = {clipWorker.get(), paste.primary ? primaryWorker.get() : nullptr};
    clip.readyOwed = 0;
    for (int i = 0; i < 2; ++i) {
        clip.inPaste[std::size_t(i)] = workers[i] != nullptr;
        if (!workers[i]) continue;
        clip.serial[std::size_t(i)] = workers[i]->offer(paste.text);
        ++clip.readyOwed;
    }
    if (clip.readyOwed == 0) return;   // no clipboard: the text is lost, as a paste into nowhere
    clip.terminalKey = paste.terminalKey;
    clip.phase = Clip::Phase::reading;
}

// The paste key goes before whatever waits behind the text, once every selection holds it.
void X11Session::Impl::clipReady(int worker) {
    if (clip.phase != Clip::Phase::reading || !clip.inPaste[std::size_t(worker)]) return;
    if (--clip.readyOwed > 0) return;
    outbox.pop_front();
    clip.phase = Clip::Phase::pasting;
    const std::size_t before = outbox.size();
    for (bool down : {true, false}) {
        Event v;
        v.type = down ? EventType::keyDown : EventType::keyUp;
        v.keyCode = clip.terminalKey ? K::help : K::v;   // Insert, at the Help key's place
        v.flags = clip.terminalKey ? F::shift : F::command;
        send(v);
    }
    // A terminal reads its selection after the keys that follow its paste key: they wait.
    if (clip.terminalKey) {
        Out wait;
        wait.barrier = true;
        outbox.push_back(wait);
    }
    for (std::size_t i = 0; i < clip.inPaste.size(); ++i)
        if (clip.inPaste[i]) workerAt(i)->pasted(clip.serial[i]);
    std::array<Out, 16> keys;
    std::size_t n = 0;
    while (outbox.size() > before && n < keys.size()) {
        keys[n++] = outbox.back();
        outbox.pop_back();
    }
    for (std::size_t i = 0; i < n; ++i) outbox.push_front(keys[i]);
    flush();
}

void X11Session::Impl::clipDone(int worker) {
    const auto w = std::size_t(worker);
    if (clip.stale[w] > 0) {
        --clip.stale[w];
        return;
    }
    if (clip.phase != Clip::Phase::pasting || !clip.inPaste[w]) return;
    // The terminal read one selection; the other gives the user's back on its own.
    clip.phase = Clip::Phase::idle;
    for (std::size_t i = 0; i < clip.inPaste.size(); ++i)
        if (i != w && clip.inPaste[i]) {
            ++clip.stale[i];
            workerAt(i)->finish(clip.serial[i]);
        }
    clip.inPaste = {};
    flush();
}

void X11Session::Impl::hiddenKey(std::uint8_t code, bool down) {
    grabKeyboard();
    applyGrab();
    xcb_test_fake_input(c, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    ++hidden[code];
    deviceDown[code] = down;
}

void X11Session::Impl::closeBatch() {
    if (batches.empty() || batches.back().ungrab != 0) return;
    for (std::size_t code = lent._Find_first(); code < lent.size(); code = lent._Find_next(code))
        if (!deviceDown[code]) hiddenKey(std::uint8_t(code), true);
    // The keyboard held again before the server goes on with other clients: a key of theirs
    // (the user's typed through XTEST) in between would reach the application, the up of a
    // taken key among them.
    settleGrab();
    batches.back().ungrab = xcb_ungrab_server(c).sequence;
}

// Held while a key the program took, a lent one or a tap's decision waits.
void X11Session::Impl::settleGrab() {
    if (swallowed.any() || lent.any() || tapsWaiting()) grabKeyboard();
    else ungrabKeyboard();
    applyGrab();
}

// Sends what waits: the applications receive it with the keyboard let go; the up of a key
// whose down they never saw comes back to this program.
void X11Session::Impl::flush() {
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
        if (o.barrier) {
            if (clip.phase == Clip::Phase::pasting) break;
            continue;
        }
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
    settleGrab();
    // A pump sends once, after its last event.
    if (!pumping) xcb_flush(c);
}

// ---- posting ------------------------------------------------------------------------------------

std::uint64_t X11EventPost::flagsState(SourceState state) const {
    if (state == SourceState::privateState) return 0;
    return session_.impl().serverFlags();
}

bool X11EventPost::pasteText(const std::string& text) {
    auto& d = session_.impl();
    if (d.stub || !d.frontIsTerminal || !d.frontIsTerminal()) return false;
    // A shell takes a pasted line break as text: each goes as the Return key.
    auto enter = [&d] {
        Event r;
        r.keyCode = K::returnKey;
        for (EventType type : {EventType::keyDown, EventType::keyUp}) {
            r.type = type;
            d.send(r);
        }
    };
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') {
            line += text[i];
            continue;
        }
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        if (!line.empty()) d.pushPaste(std::move(line), true);
        line.clear();
        enter();
    }
    if (!line.empty()) d.pushPaste(std::move(line), true);
    d.flush();
    return true;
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

} // namespace varnok::platform
