#pragma once
// The self-test's hands and eyes: keys posted where the keyboard's own enter (so the program's key
// tap sees them as the user's), and the test window's local monitor, which writes down what
// reaches the window and keeps it from the window's controls.

#include "base/Task.h"
#include "platform/Events.h"
#include "selftest/EventString.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {
class Scheduler;
} // namespace varnok

namespace varnok::SelfTest {

class KeyInput {
public:
    // How the paste key reaches the window.
    static constexpr std::string_view pasteKeyString = "↓⌘v#9";

    // Left mouse down and up, mouse moved, key down and up, modifier changes and the scroll wheel.
    static constexpr std::uint64_t monitorMask =
        platform::eventMaskBit(platform::EventType::leftMouseDown) |
        platform::eventMaskBit(platform::EventType::leftMouseUp) |
        platform::eventMaskBit(platform::EventType::mouseMoved) |
        platform::eventMaskBit(platform::EventType::keyDown) | platform::eventMaskBit(platform::EventType::keyUp) |
        platform::eventMaskBit(platform::EventType::flagsChanged) |
        platform::eventMaskBit(platform::EventType::scrollWheel);

    KeyInput(Scheduler& scheduler, platform::EventTaps& taps, platform::EventPost& post);
    ~KeyInput();
    KeyInput(const KeyInput&) = delete;
    KeyInput& operator=(const KeyInput&) = delete;

    // What reached the test window, in order.
    std::vector<std::string> seen;
    // The keys posted since the check last emptied the set.
    std::set<std::int64_t> pressed;
    // Whether one of the program's own windows is the test window; the others' events pass
    // unrecorded. Unset: none of them is.
    std::function<bool(std::uint64_t ownWindow)> isTestWindow;
    // Where text reaches the window as a paste: what the paste key would put in, read as the key
    // arrives and written down after it as 貼り付け「…」. Unset: the paste key alone is written.
    std::function<std::optional<std::string>()> pastedText;

    void installMonitor();
    void removeMonitor();
    bool monitoring() const { return monitor_ != 0; }
    // The monitor itself: false consumes the event.
    bool onEvent(platform::Event& event);
    // A real click on the window: it reaches the button it lands on and is still written down.
    void noteClick() { seen.push_back("click"); }
    void noteScroll(double lines) { seen.push_back(scrollString(lines)); }

    // One press: down, 0.03 s, up, both with these flags (and keyboard type, when given).
    Task<void> tap(std::int64_t code, std::uint64_t flags = 0, std::optional<std::int64_t> keyboardType = std::nullopt);
    // Half a press, for a key the body holds; noted in pressed like a tap.
    void key(std::int64_t code, bool down, std::uint64_t flags = 0,
             std::optional<std::int64_t> keyboardType = std::nullopt);
    // A modifier pressed (flags with its bits) or released (flags 0), as a modifier change; not noted.
    void modifier(std::int64_t code, std::uint64_t flags);

    platform::EventPost& post() { return post_; }

private:
    void send(platform::EventType type, std::int64_t code, bool down, std::uint64_t flags,
              std::optional<std::int64_t> keyboardType);

    Scheduler& scheduler_;
    platform::EventTaps& taps_;
    platform::EventPost& post_;
    std::uint64_t monitor_ = 0;
};

} // namespace varnok::SelfTest
