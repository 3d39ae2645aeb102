#pragma once
// What the key tap's benchmarks share: a desktop that only counts what is posted, the other rules,
// and the six scenarios measured beside keyd (../shared/peer/README.md).

#include "base/VirtualClock.h"
#include "keyboard/KeyTap.h"
#include "platform/KeyCodes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace varnok::bench {

class NullTap final : public platform::EventTap {
public:
    void setEnabled(bool on) override { on_ = on; }
    bool enabled() const override { return on_; }

private:
    bool on_ = false;
};

// Keeps the last posted keys in a ring, so that a scenario's output can be checked without allocating.
class NullEvents final : public platform::EventTaps, public platform::EventPost {
public:
    struct Out {
        std::int64_t code = 0;
        bool down = false;
    };
    std::unique_ptr<platform::EventTap> createSessionTap(std::uint64_t, bool, bool, platform::TapCallback) override {
        return std::make_unique<NullTap>();
    }
    std::uint64_t addLocalMonitor(std::uint64_t, platform::LocalMonitor) override { return 0; }
    void removeLocalMonitor(std::uint64_t) override {}
    std::optional<std::vector<std::string>> attachedKeyboards() const override { return std::nullopt; }
    std::uint64_t flagsState(platform::SourceState) const override { return 0; }
    void post(const platform::Event& e, platform::PostLocation) override {
        ring[posted & (ring.size() - 1)] = Out{e.keyCode, e.type == platform::EventType::keyDown};
        ++posted;
    }
    platform::Point pointerLocation() const override { return {}; }
    void warpPointer(platform::Point) override {}
    std::uint64_t posted = 0;
    std::array<Out, 64> ring{};
};

constexpr std::int64_t kFree = 7;     // x: no rule takes it
constexpr std::int64_t kFired = 0;    // a: a press rule sends b
constexpr std::int64_t kFirst = 38;   // j
constexpr std::int64_t kSecond = 40;  // k

// n rules on keys other than the measured ones, of several triggers, modifiers and scopes.
inline std::vector<RemapRule> otherRules(int n) {
    std::vector<RemapRule> rules;
    const std::uint32_t codes[] = {1, 2, 3, 4, 5, 6, 8, 9, 11, 12, 13, 14, 15, 16, 17, 31, 32, 34, 35, 37, 45, 46};
    const RemapTrigger triggers[] = {RemapTrigger::press, RemapTrigger::hold, RemapTrigger::double_,
                                     RemapTrigger::longPress, RemapTrigger::tapHold};
    for (int i = 0; i < n; ++i) {
        RemapTarget t = RemapTarget::make(RemapTargetKind::key);
        t.key = KeyCombo{static_cast<std::uint32_t>(i % 50), 0};
        RemapRule r = RemapRule::make(true, codes[i % std::size(codes)], static_cast<std::uint64_t>(i % 7) * 2,
                                      triggers[i % std::size(triggers)], t);
        r.holdTarget.mods = KeyCombo::shift;
        if (i % 3 == 0) {
            r.appScope = AppScope::only;
            r.apps = {"com.example.app" + std::to_string(i)};
        }
        rules.push_back(std::move(r));
    }
    return rules;
}

inline platform::Event key(std::int64_t code, bool down) {
    platform::Event e;
    e.type = down ? platform::EventType::keyDown : platform::EventType::keyUp;
    e.keyCode = code;
    return e;
}

// ---- side by side with keyd ---------------------------------------------------------------------

enum class Peer { remapPress, remapHold, pass, overloadTap, overloadHold, chord };

constexpr std::int64_t kB = KeyCode::b;
constexpr std::int64_t kEsc = KeyCode::escape;
// Caps Lock arrives as F18 with the Caps Lock mapping in force, as in the program.
constexpr std::int64_t kCapsAsF18 = KeyCode::f18;

inline RemapTarget keyTarget(std::int64_t code) {
    RemapTarget t = RemapTarget::make(RemapTargetKind::key);
    t.key = KeyCombo{static_cast<std::uint32_t>(code), 0};
    return t;
}

inline RemapRule peerRule(Peer scenario) {
    switch (scenario) {
    case Peer::remapHold: return RemapRule::make(true, kFired, 0, RemapTrigger::hold, keyTarget(kB));
    case Peer::overloadTap:
    case Peer::overloadHold: {
        RemapRule r = RemapRule::make(true, KeyCode::capsLock, 0, RemapTrigger::tapHold, keyTarget(kEsc));
        r.holdTarget = RemapTarget::make(RemapTargetKind::modifiers);
        r.holdTarget.mods = KeyCombo::control;
        return r;
    }
    case Peer::chord: {
        RemapRule r = RemapRule::make(true, kFirst, 0, RemapTrigger::simultaneous, keyTarget(kB));
        r.secondCode = kSecond;
        return r;
    }
    case Peer::remapPress:
    case Peer::pass: break;
    }
    return RemapRule::make(true, kFired, 0, RemapTrigger::press, keyTarget(kB));
}

inline std::vector<platform::Event> peerCycle(Peer scenario) {
    switch (scenario) {
    case Peer::remapPress:
    case Peer::remapHold: return {key(kFired, true), key(kFired, false)};
    case Peer::pass: return {key(kFree, true), key(kFree, false)};
    case Peer::overloadTap: return {key(kCapsAsF18, true), key(kCapsAsF18, false)};
    case Peer::overloadHold:
        return {key(kCapsAsF18, true), key(kFree, true), key(kFree, false), key(kCapsAsF18, false)};
    case Peer::chord: return {key(kFirst, true), key(kSecond, true), key(kFirst, false), key(kSecond, false)};
    }
    return {};
}

// One scenario's tap on the virtual clock, fed as keyd's driver feeds its core: the clock moves
// 10 ms before each event, and only each event's flags are reset (the tap may add held modifiers).
struct PeerTap {
    VirtualClock clock;
    NullEvents events;
    platform::Platform platform;
    std::unique_ptr<KeyTap> tap;
    std::vector<platform::Event> cycle;
    std::vector<std::uint64_t> flags;

    PeerTap(Peer scenario, int others) : cycle(peerCycle(scenario)) {
        platform.scheduler = &clock;
        platform.eventTaps = &events;
        platform.eventPost = &events;
        KeyTapLinks links;
        links.capsMappingApplied = [] { return true; };
        tap = std::make_unique<KeyTap>(platform, std::move(links));
        auto rules = otherRules(others);
        rules.push_back(peerRule(scenario));
        tap->configure({}, {}, rules);
        for (const auto& e : cycle) flags.push_back(e.flags);
    }

    // One cycle; true for each event the tap passed on.
    template <typename Sink>
    void feedCycle(Sink&& sink) {
        for (std::size_t i = 0; i < cycle.size(); ++i) {
            clock.advance(0.010);
            cycle[i].flags = flags[i];
            sink(tap->handle(cycle[i]));
        }
    }
};

} // namespace varnok::bench
