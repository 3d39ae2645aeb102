#pragma once
// Keyboard and mouse events as the program's taps see them and as it posts them, with the fields
// the program reads and writes. Values follow the platform's own numbering so that stored data and
// logs read the same everywhere.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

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
    std::int64_t subtype = 0;             // system-defined events (media keys)
    std::int64_t data1 = 0;

    bool operator==(const Event&) const = default;
};

// Where an event source takes the modifier state that events created from it start with.
enum class SourceState { privateState, combinedSession, hidSystem };
// Where a posted event enters the system's pipeline.
enum class PostLocation { hid, session };

// An active or listening tap. The callback may change the event in place; returning false drops it.
// Tap-disabled notifications arrive through the same callback with their own event type.
using TapCallback = std::function<bool(Event& event)>;

class EventTap {
public:
    virtual ~EventTap() = default;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool enabled() const = 0;
};

class EventTaps {
public:
    virtual ~EventTaps() = default;
    // A session-level tap for the event types in mask; null when the system refuses it.
    virtual std::unique_ptr<EventTap> createSessionTap(std::uint64_t mask, bool headInsert, bool listenOnly,
                                                       TapCallback callback) = 0;
};

class EventPost {
public:
    virtual ~EventPost() = default;
    // The current modifier flags of a source state (what a new event from such a source carries).
    virtual std::uint64_t flagsState(SourceState state) const = 0;
    virtual void post(const Event& event, PostLocation location) = 0;
};

} // namespace varnok::platform
