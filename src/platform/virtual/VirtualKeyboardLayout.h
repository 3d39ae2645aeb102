#pragma once
// The two layouts a Mac of this program's users has: U.S. on an ANSI keyboard and the Japanese
// layout on a JIS keyboard, as key code → the character the key types with no modifiers.

#include "platform/KeyboardLayout.h"

#include <map>

namespace varnok::platform {

class VirtualKeyboardLayout final : public KeyboardLayout {
public:
    enum class Layout { us, jis };

    explicit VirtualKeyboardLayout(Layout layout = Layout::us) { setLayout(layout); }

    std::optional<std::string> translate(std::uint16_t keyCode) override;
    int keyboardType() override { return keyboardType_; }
    bool asciiCapable() override { return ascii; }
    // Off: a Japanese input mode is on.
    bool ascii = true;

    Layout layout() const { return layout_; }
    // Also sets the keyboard type that goes with the layout (ANSI 40, JIS 42).
    void setLayout(Layout layout);
    void setKeyboardType(int type) { keyboardType_ = type; }
    // Off: no layout data at all, as when the system has no keyboard input source.
    void setAvailable(bool available) { available_ = available; }
    // A key that translates to something else than the layout says (empty: translates to nothing).
    void override(std::uint16_t keyCode, std::string text) { overrides_[keyCode] = std::move(text); }

private:
    Layout layout_ = Layout::us;
    int keyboardType_ = 40;
    bool available_ = true;
    std::map<std::uint16_t, std::string> overrides_;
};

} // namespace varnok::platform
