#pragma once
// The current keyboard layout as KeyName needs it: the character a key produces with no modifiers.

#include <cstdint>
#include <optional>
#include <string>

namespace varnok::platform {

class KeyboardLayout {
public:
    virtual ~KeyboardLayout() = default;
    // The "display" translation of a virtual key code with no modifier keys, as UTF-8 (at most four
    // UTF-16 units); none when there is no layout data or the translation fails.
    virtual std::optional<std::string> translate(std::uint16_t keyCode) = 0;
    // The keyboard type of the system (ANSI 40, ISO 41, JIS 42 and their relatives).
    virtual int keyboardType() = 0;
    // Whether the current input source types ASCII (not a Japanese input mode); true when it
    // cannot be told.
    virtual bool asciiCapable() { return true; }
};

} // namespace varnok::platform
