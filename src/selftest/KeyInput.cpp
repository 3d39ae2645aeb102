/*
 * Posts key events and records, as strings, the events a local monitor receives. key(), modifier()
 * and tap() all end in send(), while onEvent() appends to seen. A monitor_ of 0 means none is
 * installed, so a repeated install or removal does nothing.
 */
#include "selftest/KeyInput.h"

#include "checks/SelfTest.h"
#include "selftest/EventString.h"

namespace varnok::SelfTest {

using platform::EventType;

KeyInput::KeyInput(Scheduler& scheduler, platform::EventTaps& taps, platform::EventPost& post)
    : scheduler_(scheduler), taps_(taps), post_(post) {}

// The monitor's callback holds this, so it must not outlast the object.
KeyInput::~KeyInput() { removeMonitor(); }

void KeyInput::installMonitor() {
    if (!monitor_) monitor_ = taps_.addLocalMonitor(monitorMask, [this](platform::Event& e) { return onEvent(e); });
}

void KeyInput::removeMonitor() {
    if (monitor_) taps_.removeLocalMonitor(monitor_);
    monitor_ = 0;
}

bool KeyInput::onEvent(platform::Event& event) {
    if (event.ownWindow != 0 && !(isTestWindow && isTestWindow(event.ownWindow))) return true;
    if (auto s = eventString(event)) {
        // Decided before the string is moved into seen, which leaves *s unusable for comparing.
        const bool paste = pastedText && *s == pasteKeyString;
        seen.push_back(std::move(*s));
        if (paste) seen.push_back("貼り付け「" + pastedText().value_or("（空）") + "」");
    }
    // Mouse moves are recorded and still passed on; other events that get this far are consumed,
    // even those without a string.
    return event.type == EventType::mouseMoved;
}

void KeyInput::send(EventType type, std::int64_t code, bool down, std::uint64_t flags,
                    std::optional<std::int64_t> keyboardType) {
    if (code < 0 || code > 65535) return;
    platform::Event e = post_.keyEvent(platform::SourceState::hidSystem, code, down);
    e.type = type;
    e.flags = flags;
    if (keyboardType) e.keyboardType = *keyboardType;
    e.sourceUserData = 0;
    post_.post(e, platform::PostLocation::hid);
}

void KeyInput::key(std::int64_t code, bool down, std::uint64_t flags, std::optional<std::int64_t> keyboardType) {
    pressed.insert(code);
    send(down ? EventType::keyDown : EventType::keyUp, code, down, flags, keyboardType);
}

void KeyInput::modifier(std::int64_t code, std::uint64_t flags) {
    send(EventType::flagsChanged, code, flags != 0, flags, std::nullopt);
}

// Other work runs during the wait, with the key still down; this object must outlive the task.
Task<void> KeyInput::tap(std::int64_t code, std::uint64_t flags, std::optional<std::int64_t> keyboardType) {
    key(code, true, flags, keyboardType);
    co_await wait(scheduler_, 0.03);
    key(code, false, flags, keyboardType);
}

} // namespace varnok::SelfTest
