#pragma once
// System-wide hot keys in the manner of the Carbon event manager: the caller chooses each hot key's
// id, the system hands that id to one press handler, and it refuses a combination that is taken.
// Also the system's own keyboard shortcuts, as raw entries that the caller must validate.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace varnok::platform {

// A four-character signature (first letter in the highest byte) and a number.
struct HotKeyID {
    std::uint32_t signature = 0;
    std::uint32_t id = 0;
    bool operator==(const HotKeyID&) const = default;
};

constexpr std::uint32_t fourCharCode(const char (&s)[5]) {
    return (std::uint32_t(std::uint8_t(s[0])) << 24) | (std::uint32_t(std::uint8_t(s[1])) << 16) |
           (std::uint32_t(std::uint8_t(s[2])) << 8) | std::uint32_t(std::uint8_t(s[3]));
}

// The handle of one registration.
using HotKeyRef = std::uint64_t;

// One entry of the system's symbolic hot keys. A field is empty when the entry lacks it or holds a
// value of another type, so the reader can skip such entries.
struct SymbolicHotKey {
    std::optional<bool> enabled;
    std::optional<std::int64_t> keyCode;
    std::optional<std::int64_t> modifiers;   // Carbon bits or event flags: the system uses both
    bool operator==(const SymbolicHotKey&) const = default;
};

class HotKeys {
public:
    using PressHandler = std::function<void(HotKeyID)>;
    virtual ~HotKeys() = default;

    // Installs the one hot-key-pressed handler of the process; a later call replaces it. Presses are
    // delivered on the main thread, synchronously, with the id given at registration; the handler must
    // ignore ids it does not know (a press may arrive after a re-registration).
    virtual void installPressHandler(PressHandler handler) = 0;
    // The release of a registered combination's key, for a caller that wants it; a system that
    // tells of presses only (the Carbon event manager as the program uses it) never calls it.
    virtual void installReleaseHandler(PressHandler /*handler*/) {}
    // Registers keyCode with Carbon modifier bits (command 0x100, shift 0x200, option 0x800,
    // control 0x1000). None when the system refuses, e.g. because the combination is already taken.
    virtual std::optional<HotKeyRef> registerHotKey(std::uint32_t keyCode, std::uint32_t carbonModifiers,
                                                    HotKeyID id) = 0;
    virtual void unregisterHotKey(HotKeyRef ref) = 0;

    // A key field of the program's records: every key is to reach it and none fires a hot key. A
    // system whose hot keys and taps hold keys in advance (X11) lets them go meanwhile.
    virtual void giveWayToRecording(bool /*recording*/) {}

    // The system's shortcut list; none when it cannot be read at all.
    virtual std::optional<std::vector<SymbolicHotKey>> symbolicHotKeys() const = 0;
};

} // namespace varnok::platform
