#pragma once
// Keyboard and mouse events as the program's taps see them and as it posts them, with the fields
// the program reads and writes. Values follow the platform's own numbering so that stored data and
// logs read the same everywhere.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varnok::platform {

enum class EventType : std::uint32_t {
    null = 0,
    leftMouseDown = 1,
    leftMouseUp = 2,
    rightMouseDown = 3,
    rightMouseUp = 4,
    mouseMoved = 5,
    leftMouseDragged = 6,
    rightMouseDragged = 7,
    keyDown = 10,
    keyUp = 11,
    flagsChanged = 12,
    systemDefined = 14,
    scrollWheel = 22,
    otherMouseDown = 25,
    otherMouseUp = 26,
    otherMouseDragged = 27,
    tapDisabledByTimeout = 0xFFFFFFFE,
    tapDisabledByUserInput = 0xFFFFFFFF,
};

constexpr std::uint64_t eventMaskBit(EventType t) { return std::uint64_t{1} << static_cast<std::uint32_t>(t); }

// Event flags: the device-independent modifier masks and the device side bits.
namespace EventFlags {
inline constexpr std::uint64_t capsLock = 0x10000;
inline constexpr std::uint64_t shift = 0x20000;
inline constexpr std::uint64_t control = 0x40000;
inline constexpr std::uint64_t option = 0x80000;
inline constexpr std::uint64_t command = 0x100000;
inline constexpr std::uint64_t numericPad = 0x200000;
inline constexpr std::uint64_t help = 0x400000;
inline constexpr std::uint64_t function = 0x800000;
inline constexpr std::uint64_t nonCoalesced = 0x100;
// Which physical key of a pair is down.
inline constexpr std::uint64_t leftControl = 0x1;
inline constexpr std::uint64_t leftShift = 0x2;
inline constexpr std::uint64_t rightShift = 0x4;
inline constexpr std::uint64_t leftCommand = 0x8;
inline constexpr std::uint64_t rightCommand = 0x10;
inline constexpr std::uint64_t leftOption = 0x20;
inline constexpr std::uint64_t rightOption = 0x40;
inline constexpr std::uint64_t rightControl = 0x2000;
inline constexpr std::uint64_t deviceSides = 0x207F;
} // namespace EventFlags

// The subtype of mouse events that a tablet pen makes.
inline constexpr std::int64_t tabletPointSubtype = 1;

enum class MouseButton : std::int64_t { left = 0, right = 1, middle = 2, back = 3, forward = 4 };

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Event {
    EventType type = EventType::null;
    std::int64_t keyCode = 0;
    std::uint64_t flags = 0;
    bool autorepeat = false;
    std::int64_t keyboardType = 40;       // ANSI 40, ISO 41, JIS 42
    std::int64_t sourceUserData = 0;      // the program's marker on its own events, else 0
    std::string unicodeText;              // UTF-8; keyboard events that type text
    Point location;
    std::int64_t mouseButton = 0;         // the button number of mouse events
    std::int64_t clickState = 1;
    std::int32_t scrollLines = 0;         // scroll wheel: positive is up / left
    bool scrollHorizontal = false;
    std::int64_t subtype = 0;             // system-defined events (media keys); mouse events: tabletPoint
    double pressure = 0;                  // 0…1 of a tablet pen; mouse events of the tabletPoint subtype
    std::int64_t data1 = 0;
    // Filled by the system when a key event reaches the program's own windows and monitors: what
    // the key types with shift applied and every other modifier ignored ("L" under ⇧, "l" under ⌃⌥).
    std::string characters;
    // The program's own window a mouse event reached, as its local monitors see it; 0 for none.
    std::uint64_t ownWindow = 0;

    bool operator==(const Event&) const = default;
};

// Where an event source takes the modifier state that events created from it start with.
enum class SourceState { privateState, combinedSession, hidSystem };
// Where a posted event enters the system's pipeline.
enum class PostLocation { hid, session };

// An active or listening tap. The callback may change the event in place; returning false drops it.
// Tap-disabled notifications arrive through the same callback with their own event type.
using TapCallback = std::function<bool(Event& event)>;

// A key a tap may drop or change, and where: every application, only these, or all but these
// (bundle identifiers).
struct TakenKey {
    std::int64_t keyCode = 0;
    enum class Where { everywhere, only, except } where = Where::everywhere;
    std::vector<std::string> apps;
    bool operator==(const TakenKey&) const = default;
};

class EventTap {
public:
    virtual ~EventTap() = default;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool enabled() const = 0;
    // The keys whose events the tap may drop or change. A system whose taps see keys only as they
    // pass (X11) holds these in advance, and only these, while their place applies; the others
    // reach the applications untouched whatever the callback answers (until this is called, all).
    virtual void takeKeys(std::vector<TakenKey> /*keys*/) {}
    // The modifier combinations (command, shift, option and control flags, exactly) under which
    // the tap may drop a left mouse down and what follows it until the up. A system whose taps
    // see the pointer only as it passes (X11) holds those clicks in advance, and only those, and
    // tells of pointer moves while one of them is held (until this is called, none).
    virtual void takeClicks(std::vector<std::uint64_t> /*modifiers*/) {}
    // Whether the tap holds a decision that waits for the next key or for time (a double tap, a
    // chord). A system whose taps see keys only as they pass (X11) brings every key to the tap
    // meanwhile, so that none overtakes what the decision posts.
    virtual void holdKeys(bool /*waiting*/) {}
};

// A global monitor sees events that reach other applications; it cannot change them.
using GlobalMonitor = std::function<void(const Event& event)>;

// A local monitor of the program's own key and mouse events (while the program is in front). It may
// change the event; returning false consumes it, so the program's window does not receive it.
using LocalMonitor = std::function<bool(Event& event)>;

class EventTaps {
public:
    virtual ~EventTaps() = default;
    // A session-level tap for the event types in mask; null when the system refuses it (no
    // permission). Head-inserted taps see events before the taps that were there already.
    virtual std::unique_ptr<EventTap> createSessionTap(std::uint64_t mask, bool headInsert, bool listenOnly,
                                                       TapCallback callback) = 0;
    // Events of the types in mask that reach the program itself while it is the front application.
    virtual std::uint64_t addLocalMonitor(std::uint64_t mask, LocalMonitor monitor) = 0;
    virtual void removeLocalMonitor(std::uint64_t id) = 0;
    // Events of the types in mask that reach other applications; 0 when the system refuses one.
    virtual std::uint64_t addGlobalMonitor(std::uint64_t /*mask*/, GlobalMonitor /*monitor*/) { return 0; }
    virtual void removeGlobalMonitor(std::uint64_t /*id*/) {}
    // The product names of the attached keyboards (empty entries for keyboards without one); none
    // when the device registry cannot be searched.
    virtual std::optional<std::vector<std::string>> attachedKeyboards() const = 0;
};

// The auxiliary-button subtype of system-defined events, and their media key types.
namespace MediaKey {
inline constexpr std::int64_t auxSubtype = 8;
inline constexpr std::int64_t soundUp = 0;
inline constexpr std::int64_t soundDown = 1;
inline constexpr std::int64_t brightnessUp = 2;
inline constexpr std::int64_t brightnessDown = 3;
inline constexpr std::int64_t mute = 7;
inline constexpr std::int64_t play = 16;
inline constexpr std::int64_t next = 17;
inline constexpr std::int64_t previous = 18;
inline constexpr std::int64_t illuminationUp = 21;
inline constexpr std::int64_t illuminationDown = 22;
// data1 of a press: the key type in the high half, 0xA00 (down) or 0xB00 (up) in the low half.
constexpr std::int64_t data1(std::int64_t keyType, bool down) { return keyType * 65536 + (down ? 0xA00 : 0xB00); }
} // namespace MediaKey

class EventPost {
public:
    virtual ~EventPost() = default;
    // The current modifier flags of a source state (what a new event from such a source carries).
    virtual std::uint64_t flagsState(SourceState state) const = 0;
    // Events posted at hid enter where the keyboard's own events do (after the system key mapping,
    // before every tap); at session they enter after the session taps' location. System-defined
    // events (media keys) are handled by the system and reach no tap.
    virtual void post(const Event& event, PostLocation location) = 0;
    // Where the pointer is now (global coordinates, origin top left of the primary display).
    virtual Point pointerLocation() const = 0;
    // Moves the pointer without posting an event.
    virtual void warpPointer(Point to) = 0;
    // False where the desktop lets no program move the pointer (Wayland).
    virtual bool canMovePointer() const { return true; }
    // Whether a key posted at hid arrives as that key of the hardware: false for a key the
    // desktop's keyboard has no place for (fn, or 英数 on a keymap without it).
    virtual bool canPressKey(std::int64_t /*keyCode*/) const { return true; }
    // False where a posted key arrives with the desktop's own keyboard type, whatever it carries.
    virtual bool postsKeyboardType() const { return true; }
    // False where posted events arrive in the desktop's plainer form: a key's text as a paste (⌘V)
    // and the keys the keymap types rather than one key event carrying it, a scroll of n lines as
    // n scrolls of one.
    virtual bool postsWholeEvents() const { return true; }
    // Pastes text into the front application by the desktop's own means where ⌘V would not paste
    // there (a terminal's paste key), the user's clipboard and selection given back afterwards;
    // false where the caller pastes through the pasteboard with ⌘V.
    virtual bool pasteText(const std::string& /*text*/) { return false; }

    // A key event as a new event from a source with the given state would start: the flags of that
    // state (none for a private state) and the system's keyboard type.
    virtual Event keyEvent(SourceState state, std::int64_t keyCode, bool down) const {
        Event e;
        e.type = down ? EventType::keyDown : EventType::keyUp;
        e.keyCode = keyCode;
        e.flags = state == SourceState::privateState ? 0 : flagsState(state);
        e.location = pointerLocation();
        return e;
    }
};

} // namespace varnok::platform
