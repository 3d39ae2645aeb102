/*
 * Turns what a scenario produced into compact text tokens, one happening at a time.
 * Transcript::add is the way in: it splits notes into tag and value, leaves hot keys out, and
 * sends key, mouse and media events through eventToken, which builds on the small naming helpers
 * here. token does the quoting for text that could break the space-separated output. The one piece
 * of state is receiver_, the application that got the last shown event, so happenings must be
 * added in the order they occurred.
 */
#include "tools/scenario/Transcript.h"

#include "platform/virtual/KeyCharacters.h"
#include "settings/KeyCombo.h"
#include "platform/KeyCodes.h"

#include <cmath>

namespace varnok::scenario {

using platform::Event;
using platform::EventType;
namespace EventFlags = platform::EventFlags;

namespace {

// The names come in one fixed order, so equal flags give equal text whatever order the keys went
// down in. Bits in omit stay hidden even when set: a shift key's own event with command held gives
// "+cmd", not "+shift+cmd".
std::string mods(std::uint64_t flags, std::int64_t code, std::uint64_t omit) {
    std::string out;
    auto add = [&](std::uint64_t bit, const char* name) {
        if ((flags & bit) && !(omit & bit)) out += std::string("+") + name;
    };
    add(EventFlags::control, "ctrl");
    add(EventFlags::option, "opt");
    add(EventFlags::shift, "shift");
    add(EventFlags::command, "cmd");
    if (!platform::KeyCharacters::carriesFn(code)) add(EventFlags::function, "fn");
    add(EventFlags::capsLock, "caps");
    return out;
}

// The family bit and the down test of a modifier key's flags-changed event.
std::uint64_t familyOf(std::int64_t code) {
    switch (code) {
    case KeyCode::leftControl: case KeyCode::rightControl: return EventFlags::control;
    case KeyCode::leftShift: case KeyCode::rightShift: return EventFlags::shift;
    case KeyCode::leftCommand: case KeyCode::rightCommand: return EventFlags::command;
    case KeyCode::leftOption: case KeyCode::rightOption: return EventFlags::option;
    case KeyCode::function: case KeyCode::globe: return EventFlags::function;
    case KeyCode::capsLock: return EventFlags::capsLock;
    default: return 0;
    }
}

// The family bit can't tell left from right. With both shift keys held, letting go of the left one
// leaves the shift bit set because of the right one; only the left-side bit shows that the left
// key went up.
bool modifierDown(std::int64_t code, std::uint64_t flags) {
    switch (code) {
    case KeyCode::leftControl: return flags & EventFlags::leftControl;
    case KeyCode::rightControl: return flags & EventFlags::rightControl;
    case KeyCode::leftShift: return flags & EventFlags::leftShift;
    case KeyCode::rightShift: return flags & EventFlags::rightShift;
    case KeyCode::leftCommand: return flags & EventFlags::leftCommand;
    case KeyCode::rightCommand: return flags & EventFlags::rightCommand;
    case KeyCode::leftOption: return flags & EventFlags::leftOption;
    case KeyCode::rightOption: return flags & EventFlags::rightOption;
    // Caps lock and the function and globe keys are judged by their family bit alone. A code
    // without a family has a zero mask and counts as up.
    default: return flags & familyOf(code);
    }
}

std::string number(double v) {
    // Whole values print without a decimal point, 120.0 as "120". The 1e15 limit keeps the cast
    // within the range of long long; larger values and infinities go on to std::to_string.
    if (std::floor(v) == v && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
    // std::to_string writes six decimals, so 12.5 arrives as "12.500000" and is cut back to
    // "12.5".
    std::string s = std::to_string(v);
    while (!s.empty() && s.back() == '0') s.pop_back();
    return s;
}

} // namespace

std::string buttonName(std::int64_t button) {
    switch (button) {
    case 0: return "left";
    case 1: return "right";
    case 2: return "middle";
    case 3: return "back";
    case 4: return "forward";
    default: return "#" + std::to_string(button);
    }
}

namespace {

std::string button(const Event& e) { return buttonName(e.mouseButton); }

// A code without a name here prints as its number, so the press still shows in the transcript.
std::string mediaName(std::int64_t type) {
    switch (type) {
    case 0: return "soundUp";
    case 1: return "soundDown";
    case 2: return "brightnessUp";
    case 3: return "brightnessDown";
    case 7: return "mute";
    case 16: return "play";
    case 17: return "next";
    case 18: return "previous";
    case 21: return "illuminationUp";
    case 22: return "illuminationDown";
    default: return std::to_string(type);
    }
}

} // namespace

std::string token(const std::string& tag, const std::string& value) {
    // An empty value is quoted too, giving TAG:"" rather than a bare tag. Tabs and carriage
    // returns force the quotes but are written unchanged inside them.
    bool plain = !value.empty();
    for (char c : value)
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '"' || c == '\\') plain = false;
    if (plain) return tag + ":" + value;
    std::string out = tag + ":\"";
    for (char c : value) {
        // Escaping the backslash itself keeps a typed backslash followed by n distinct from a real
        // line break, which becomes those two characters on the next line.
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') { out += "\\n"; continue; }
        out += c;
    }
    return out + "\"";
}

std::string comboToken(std::uint32_t keyCode, std::uint32_t m) {
    std::string out = KeyCode::name(keyCode);
    if (m & KeyCombo::control) out += "+ctrl";
    if (m & KeyCombo::option) out += "+opt";
    if (m & KeyCombo::shift) out += "+shift";
    if (m & KeyCombo::command) out += "+cmd";
    if (m & KeyCombo::fn) out += "+fn";
    return out;
}

std::string eventToken(const Event& e, bool marked) {
    const std::string star = marked ? "*" : "";
    switch (e.type) {
    case EventType::keyDown:
    case EventType::keyUp:
        // Text takes the place of the key name, so modifiers and auto-repeat aren't shown for such
        // an event.
        if (!e.unicodeText.empty()) {
            if (e.type == EventType::keyUp) return {};
            return token("tx", e.unicodeText) + star;
        }
        return std::string(e.type == EventType::keyUp ? "up:" : e.autorepeat ? "rp:" : "dn:") + KeyCode::name(e.keyCode) +
               mods(e.flags, e.keyCode, 0) + star;
    case EventType::flagsChanged: {
        const std::uint64_t fam = familyOf(e.keyCode);
        // A flags change from a key outside the known families has no down or up to report, so it
        // gets "fl:" with all the modifiers held.
        if (!fam) return "fl:" + KeyCode::name(e.keyCode) + mods(e.flags, e.keyCode, 0) + star;
        return std::string(modifierDown(e.keyCode, e.flags) ? "dn:" : "up:") + KeyCode::name(e.keyCode) +
               mods(e.flags, e.keyCode, fam) + star;
    }
    case EventType::leftMouseDown:
    case EventType::rightMouseDown:
    case EventType::otherMouseDown: return "cd:" + button(e) + star;
    case EventType::leftMouseUp:
    case EventType::rightMouseUp:
    case EventType::otherMouseUp: return "cu:" + button(e) + star;
    case EventType::mouseMoved: return "mv:" + number(e.location.x) + "," + number(e.location.y) + star;
    case EventType::leftMouseDragged:
    case EventType::rightMouseDragged:
    case EventType::otherMouseDragged: return "dr:" + number(e.location.x) + "," + number(e.location.y) + star;
    case EventType::scrollWheel:
        return std::string(e.scrollHorizontal ? "sch:" : "sc:") + std::to_string(e.scrollLines) + star;
    case EventType::systemDefined:
        // The state sits in bits 8 to 15 and the key type above bit 16. For data1 0x70A00 the
        // masked part is 0xA00, and the shift leaves 7, "mute". Any other state yields no token.
        if (e.subtype == platform::MediaKey::auxSubtype && (e.data1 & 0xFF00) == 0xA00)
            return "media:" + mediaName(e.data1 >> 16);
        return {};
    default: return {};
    }
}

void Transcript::add(const platform::Happening& h, std::vector<std::string>& out) {
    using Kind = platform::Happening::Kind;
    if (h.kind == Kind::note) {
        // Only the first colon splits: "ho:palette:ID" becomes tag "ho" with value "palette:ID".
        const auto colon = h.text.find(':');
        if (colon == std::string::npos) out.push_back(token("note", h.text));
        else out.push_back(token(h.text.substr(0, colon), h.text.substr(colon + 1)));
        return;
    }
    if (h.kind == Kind::hotKey) return;   // the runner shows the press with its combination
    if (h.kind == Kind::mediaKey) {
        if (std::string tok = eventToken(h.record.event, false); !tok.empty()) out.push_back(std::move(tok));
        return;
    }
    std::string tok = eventToken(h.record.event, h.record.marked);
    // This test comes before the receiver check, so an event that shows nothing never causes an
    // "@" token. System-defined events are shown only through the mediaKey branch above.
    if (tok.empty() || h.record.event.type == EventType::systemDefined) return;
    // receiver_ starts with the constructor's value, so events going to that application need no
    // "@" token until another one has received something.
    if (h.app != receiver_) {
        receiver_ = h.app;
        out.push_back("@" + h.app);
    }
    out.push_back(std::move(tok));
}

} // namespace varnok::scenario
