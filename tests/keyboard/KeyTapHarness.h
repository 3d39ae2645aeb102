/*
 * Plays text scripts of physical input against a real core and returns, as text, what the front
 * application and the hand-off recorders saw. A key or mouse step becomes a device event in
 * Harness, goes through FakeEvents to the tap's callback and, unless the tap swallows it, on to
 * record, which logs a token and counts what is down; events the tap posts come back the same way.
 * Time and queued work move only with the virtual clock, which step runs after each event. Tests
 * set the launcher combos before configure, and the log grows until they clear it.
 */
#pragma once
// A tiny keyboard and front application around one KeyTap, on the virtual clock.
//
// Scripts and output are varnok-sim's (tools/scenario/Script.h and Transcript.h): "d:a u:a r:a t:100
// c:left k:41 front:com.x" in, "dn:a+ctrl*", "up:lshift", "tx:ab*", "cd:left*", "sc:-3*" … out, one
// token per event reaching the front application; "launch:f+fn" for a launcher hand-off and
// "ho:<call>" for other hand-offs, as they run on the main queue. Modifier keys (lcmd, rshift, fn …)
// arrive as flag changes; other keys carry the held flags.

#include "app/Core.h"
#include "base/VirtualClock.h"
#include "keyboard/KeyTap.h"
#include "platform/KeyCodes.h"
#include "support/SimulatedDesktop.h"
#include "tools/scenario/Script.h"
#include "tools/scenario/Transcript.h"

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace varnok::testing {

// Throws on an unknown name, so a misspelt key in a rule table stops the test instead of building
// a rule for some other key.
inline std::int64_t code(const std::string& name) {
    if (auto c = KeyCode::forName(name)) return *c;
    throw std::invalid_argument("unknown key " + name);
}

inline std::string keyName(std::int64_t c) { return KeyCode::name(c); }

// The side bit and generic flag of a modifier key; 0 for other keys.
inline std::pair<std::uint64_t, std::uint64_t> modifierBits(std::int64_t c) {
    using namespace platform::EventFlags;
    // Left shift gives {leftShift, shift}. fn has no sides, so its one bit stands in both places
    // and the side value is still non-zero, which is what press tests for. Caps Lock and kana fall
    // to the default and so travel as ordinary key downs and ups.
    switch (c) {
    case KeyCode::leftControl: return {leftControl, control};
    case KeyCode::rightControl: return {rightControl, control};
    case KeyCode::leftShift: return {leftShift, shift};
    case KeyCode::rightShift: return {rightShift, shift};
    case KeyCode::leftCommand: return {leftCommand, command};
    case KeyCode::rightCommand: return {rightCommand, command};
    case KeyCode::leftOption: return {leftOption, option};
    case KeyCode::rightOption: return {rightOption, option};
    case KeyCode::function: return {function, function};
    default: return {0, 0};
    }
}

class FakeTap final : public platform::EventTap {
public:
    // The flag belongs to FakeEvents, which must therefore outlive the tap. It is how
    // deliverThroughTap learns that the tap's owner has let go of it.
    explicit FakeTap(bool* alive) : alive_(alive) { *alive_ = true; }
    ~FakeTap() override { *alive_ = false; }
    void setEnabled(bool on) override { enabled_ = on; }
    bool enabled() const override { return enabled_; }

private:
    bool* alive_;
    bool enabled_ = false;
};

// One session tap slot, a post log and the front application's log.
class FakeEvents final : public platform::EventTaps, public platform::EventPost {
public:
    bool refuse = false;
    int created = 0;
    bool tapAlive = false;
    platform::TapCallback callback;
    platform::Point pointer{100, 100};
    std::function<void(const platform::Event&, bool posted)> app;   // what reaches the front app

    // Returning null plays a system that denies the tap, and such an attempt is not counted in
    // created. The callback stays stored after the tap is gone, so tapAlive has to be checked
    // before it is called.
    std::unique_ptr<platform::EventTap> createSessionTap(std::uint64_t, bool, bool,
                                                         platform::TapCallback cb) override {
        if (refuse) return nullptr;
        ++created;
        callback = std::move(cb);
        return std::make_unique<FakeTap>(&tapAlive);
    }
    std::uint64_t addLocalMonitor(std::uint64_t, platform::LocalMonitor) override { return 0; }
    void removeLocalMonitor(std::uint64_t) override {}
    std::optional<std::vector<std::string>> attachedKeyboards() const override { return keyboards; }
    std::optional<std::vector<std::string>> keyboards;

    std::uint64_t flagsState(platform::SourceState) const override { return 0; }
    platform::Point pointerLocation() const override { return pointer; }
    void warpPointer(platform::Point to) override { pointer = to; }

    // Posted events enter after the program's tap position; the tap still sees them and must let
    // its own marked events through.
    void post(const platform::Event& e, platform::PostLocation location) override {
        platform::Event copy = e;
        // System-defined events, and events posted at any location other than the session, skip
        // the tap and go straight to the application.
        if (location == platform::PostLocation::session && e.type != platform::EventType::systemDefined)
            if (!deliverThroughTap(copy)) return;
        // The application's handler is set only in the body of Harness's constructor, so an event
        // posted while the core is still being built has nowhere to go and is dropped.
        if (app) app(copy, true);
    }

    // A device event: through the tap (when there is one), then to the front application.
    void device(platform::Event e) {
        // The tap works on this method's own copy by reference, so an edit it makes, such as added
        // modifier flags, is what the application receives. A false result means the tap swallowed
        // the event.
        if (!deliverThroughTap(e)) return;
        if (app) app(e, false);
    }

private:
    bool deliverThroughTap(platform::Event& e) {
        if (!tapAlive || !callback) return true;
        return callback(e);
    }
};

// The production core over the simulated platform, with this file's one tap slot in place of the
// desktop's taps and posting. The tap's links are production's (Caps Lock mapping, feature switches,
// the pause toggle's notification); only the step runner and the heading toggle are stood in for,
// as the log below has no editor to act on and both have tests of their own.
class Harness {
public:
    SimulatedDesktop sim{"varnok-keytap"};
    VirtualClock& clock = sim.clock;
    platform::VirtualUserDefaults& defaults = sim.services.defaults;
    platform::VirtualPermissions& permissions = sim.desktop.permissions;
    platform::VirtualSystemLog& log = sim.services.log;
    platform::VirtualWorkspace& workspace = sim.desktop.workspace;
    platform::VirtualSystemTools& tools = sim.desktop.tools;
    // Declared before core and so destroyed after it: the fake tap's destructor writes to tapAlive
    // in here.
    FakeEvents events;
    handoff::RecordingHandoffs handoffs;
    std::unique_ptr<Core> core;
    KeyTap* tap = nullptr;
    std::vector<std::string> out;
    std::unordered_set<KeyCombo> fnCombos, allCombos;
    // The system's key mapping in force: Caps Lock arrives as F18, and the tap is told so.
    bool& capsMapped;
    std::vector<std::string> stepsRun;

    // What the front application holds down (the invariant's view).
    std::multiset<std::int64_t> appKeysDown;
    // A multiset, like the keys above, so that two presses of one button or key, for example one
    // physical and one posted, need two releases before the view is empty.
    std::multiset<std::int64_t> appButtonsDown;
    std::vector<std::string> violations;

    // The initialisers depend on the order of declaration: core must exist before tap and
    // capsMapped are taken from it. capsMapped is a reference to the core's own flag, so a test
    // that sets it changes both what the core reads and the code press sends.
    Harness() : core(makeCore()), tap(&core->engines().keyTap), capsMapped(core->engines().caps.applied) {
        KeyTapLinks& links = tap->links();
        // Completes inside the call with nullopt, so no clock step is needed before the caller
        // goes on. toggleHeading below also completes at once, but with a message text, the other
        // form of the result.
        links.runSteps = [this](const std::vector<AfterStep>& steps, KeyTapLinks::Done done) {
            stepsRun.push_back(std::to_string(steps.size()) + " steps");
            out.push_back("ho:steps");
            done(std::nullopt);
        };
        links.toggleHeading = [this](std::int64_t level, KeyTapLinks::Done done) {
            out.push_back("ho:heading:" + std::to_string(level));
            done(std::string("コピーできませんでした"));
        };
        pauseToggles_ = core->engines().notifications.addObserver(
            FeatureSwitch::togglePause, [this](const NotificationCenter::UserInfo&) { out.push_back("ho:togglePause"); });
        handoffs.sink = [this](const std::string& line) { out.push_back("ho:" + line); };
        tap->onPress = [this](const KeyCombo& c) { out.push_back("launch:" + scenario::comboToken(c.keyCode, c.modifiers)); };
        events.app = [this](const platform::Event& e, bool) { record(e); };
        workspace.install("com.apple.Safari", "Safari", "/Applications/Safari.app");
        workspace.install("com.apple.TextEdit", "TextEdit", "/Applications/TextEdit.app");
    }

    FeatureSwitch& switches() { return core->engines().switches; }

    // Takes the launcher combos as they are now; a later change to fnCombos or allCombos reaches
    // the tap only through another call. The result is false when a tap was needed and refused,
    // and true when nothing needed one.
    bool configure(const std::vector<RemapRule>& rules) {
        rules_ = rules;
        return tap->configure(fnCombos, allCombos, rules);
    }
    const std::vector<RemapRule>& rules() const { return rules_; }

    void record(const platform::Event& e) {
        using platform::EventType;
        const bool marked = e.sourceUserData == KeyTap::mark;
        switch (e.type) {
        case EventType::keyDown:
            // Repeats are not counted, so one up balances a down and all its repeats. Events that
            // carry text are left out here and in the keyUp case alike, or the two sides would not
            // balance.
            if (e.unicodeText.empty() && !e.autorepeat) appKeysDown.insert(e.keyCode);
            break;
        case EventType::keyUp:
            if (!e.unicodeText.empty()) break;
            if (auto it = appKeysDown.find(e.keyCode); it != appKeysDown.end()) {
                // Erasing by iterator removes one press; erasing by value would drop every press
                // of that key and hide a missing up.
                appKeysDown.erase(it);
            } else {
                violations.push_back("up without down: " + keyName(e.keyCode));
            }
            break;
        case EventType::leftMouseDown:
        case EventType::rightMouseDown:
        case EventType::otherMouseDown:
            appButtonsDown.insert(e.mouseButton);
            break;
        case EventType::leftMouseUp:
        case EventType::rightMouseUp:
        case EventType::otherMouseUp:
            if (auto it = appButtonsDown.find(e.mouseButton); it != appButtonsDown.end()) {
                appButtonsDown.erase(it);
            } else {
                violations.push_back("button up without down");
            }
            break;
        // Flag changes and scrolls have no down and up to pair here; they only leave their token.
        default:
            break;
        }
        if (std::string tok = scenario::eventToken(e, marked); !tok.empty()) out.push_back(std::move(tok));
    }

    // Plays a script; at the end every key is released and every timer has run.
    std::string play(const std::string& script, bool finish = true) {
        // With finish false, keys stay down and timers stay pending, so a test can change the
        // rules in the middle of a press. The result is the whole log so far, not just this
        // script's part.
        std::istringstream in(script);
        std::string step;
        while (in >> step) this->step(step);
        // The keys go up before the timers run. The other way round, a long press still waiting at
        // the end of a script would see its time pass with the key down and fire.
        if (finish) {
            releaseAll();
            clock.runUntilIdle();
        }
        return joined();
    }

    void step(const std::string& text) {
        using K = scenario::Step::Kind;
        for (const scenario::Step& s : scenario::parseScript(text)) {
            switch (s.kind) {
            case K::press: press(s.code, true, false); break;
            case K::release: press(s.code, false, false); break;
            case K::tap:
                press(s.code, true, false);
                // Work queued by the press runs before the release, as it would between two
                // separate steps.
                clock.runPending();
                press(s.code, false, false);
                break;
            case K::repeat: press(s.code, true, true); break;
            // Scripts count in milliseconds and the clock in seconds: t:50 advances it by 0.05.
            case K::wait: clock.advance(s.number / 1000.0); break;
            case K::click:
                mouse(s.code, true);
                clock.runPending();
                mouse(s.code, false);
                break;
            case K::mouseDown: mouse(s.code, true); break;
            case K::mouseUp: mouse(s.code, false); break;
            case K::keyboardType: keyboard_ = s.code; break;
            case K::front: workspace.launchNow(s.text, true); break;
            // A step the parser knows but the harness cannot play must fail, or the script would
            // pass without having tested it.
            default: throw std::invalid_argument("the harness does not play step " + s.source);
            }
            clock.runPending();
        }
    }

    void press(std::int64_t c, bool down, bool repeat) {
        platform::Event e;
        e.keyCode = c;
        e.keyboardType = keyboard_;
        // Only the event gets the mapped code; physical_ keeps the unmapped one, and the release
        // is mapped afresh. capsMapped must therefore not change while Caps Lock is down, or the
        // up would carry a different code from the down.
        if (c == KeyCode::capsLock && capsMapped) e.keyCode = KeyCode::f18;   // the system's key mapping
        const auto [side, generic] = modifierBits(c);
        // held_ is updated before flags() is read, so the event shows the state after the change:
        // lshift pressed under lcmd carries both, and its release only command. The repeat
        // argument has no effect for modifier keys.
        if (side) {
            if (down) held_.insert(c);
            else held_.erase(c);
            e.type = platform::EventType::flagsChanged;
            e.flags = flags();
        } else {
            if (down) physical_.insert(c);
            else physical_.erase(c);
            e.type = down ? platform::EventType::keyDown : platform::EventType::keyUp;
            e.autorepeat = repeat;
            e.flags = flags();
            // Keys in this set carry the fn flag even when fn is not held, so the tap has to tell
            // that flag from a real fn press.
            if (KeyCombo::implicitFnKeys().contains(static_cast<std::uint32_t>(e.keyCode)))
                e.flags |= platform::EventFlags::function;
        }
        events.device(e);
    }

    void mouse(std::int64_t button, bool down) {
        using platform::EventType;
        platform::Event e;
        e.mouseButton = button;
        e.type = button == 0 ? (down ? EventType::leftMouseDown : EventType::leftMouseUp)
                 : button == 1 ? (down ? EventType::rightMouseDown : EventType::rightMouseUp)
                               : (down ? EventType::otherMouseDown : EventType::otherMouseUp);
        events.device(e);
    }

    // press erases the key it releases, which is what ends each loop. Ordinary keys go first, so
    // their ups still carry the flags of the modifiers held. Mouse buttons are not tracked, so a
    // script must release its own.
    void releaseAll() {
        while (!physical_.empty()) press(*physical_.begin(), false, false);
        while (!held_.empty()) press(*held_.begin(), false, false);
        clock.runPending();
    }
    bool anyPhysicalDown() const { return !physical_.empty() || !held_.empty(); }
    const std::set<std::int64_t>& physicalDown() const { return physical_; }

    std::string joined() const {
        std::string s;
        for (const auto& item : out) s += (s.empty() ? "" : " ") + item;
        return s;
    }

    // Built afresh from the held keys, so the generic shift flag stays set when one shift goes up
    // while the other is still down.
    std::uint64_t flags() const {
        std::uint64_t f = 0;
        for (auto c : held_) {
            const auto [side, generic] = modifierBits(c);
            f |= side | generic;
        }
        return f;
    }

private:
    // Runs while the members declared after core do not exist yet, so it may use only those before
    // it, such as sim, events and handoffs. Both event interfaces point at one object because
    // posted events must pass through the same tap slot.
    std::unique_ptr<Core> makeCore() {
        Core::Options wiring;
        wiring.features.push_back({"key-tap harness",
                                   [this](platform::Platform& p) -> std::shared_ptr<void> {
                                       p.eventTaps = &events;
                                       p.eventPost = &events;
                                       return nullptr;
                                   },
                                   [this](Core&) {
                                       FeaturePlug plug;
                                       plug.handoffs = handoffs.all();
                                       return plug;
                                   }});
        return std::make_unique<Core>(sim.platform, std::move(wiring));
    }

    // Declared after core, so it is destroyed before the notification center it was registered
    // with.
    Subscription pauseToggles_;
    std::vector<RemapRule> rules_;
    std::set<std::int64_t> held_;
    std::set<std::int64_t> physical_;
    std::int64_t keyboard_ = 40;
};

// Rule builders for tables.
inline RemapTarget keyTarget(const std::string& name, std::uint32_t mods = 0) {
    RemapTarget t = RemapTarget::make(RemapTargetKind::key);
    t.key = KeyCombo{static_cast<std::uint32_t>(code(name)), mods};
    return t;
}
inline RemapTarget modsTarget(std::uint32_t mods) {
    RemapTarget t = RemapTarget::make(RemapTargetKind::modifiers);
    t.mods = mods;
    return t;
}
// required is a mask of side modifiers that must be held, or of a layer key such as kana; 0 asks
// for none.
inline RemapRule rule(const std::string& from, RemapTrigger trigger, RemapTarget target, std::uint64_t required = 0) {
    return RemapRule::make(true, static_cast<std::uint32_t>(code(from)), required, trigger, std::move(target));
}
inline RemapRule tapHold(const std::string& from, RemapTarget tap, RemapTarget hold) {
    RemapRule r = rule(from, RemapTrigger::tapHold, std::move(tap));
    r.holdTarget = std::move(hold);
    return r;
}
inline RemapRule simultaneous(const std::string& first, const std::string& second, RemapTarget target) {
    RemapRule r = rule(first, RemapTrigger::simultaneous, std::move(target));
    r.secondCode = static_cast<std::uint32_t>(code(second));
    return r;
}
// The time is in seconds, unlike the scripts: 0.5 here is t:500 there.
inline RemapRule longPress(const std::string& from, double seconds, RemapTarget target) {
    RemapRule r = rule(from, RemapTrigger::longPress, std::move(target));
    r.longPress = seconds;
    return r;
}

} // namespace varnok::testing
