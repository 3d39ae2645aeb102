#pragma once
// A tiny keyboard and front application around one KeyTap, on the virtual clock.
//
// Script: "d:a" key down, "u:a" key up, "r:a" an auto-repeat, "t:100" advance 100 ms, "c:left" a
// mouse-button down, "kb:41" the keyboard type of the next keys, "front:com.x" the front app.
// Modifier keys (lcmd, rshift, fn …) arrive as flag changes; other keys carry the held flags.
//
// Output, one item per event reaching the front application: "dn:a+ctrl*" (key down with the generic
// modifiers, * when it carries the marker), "up:a", "md:lcmd"/"mu:lcmd" (a modifier key passed down
// or up), "text:ab*", "click.dn:left*", "scroll:v-3*", "move:0,-10*", "media:16"; "launch:f+fn" for a
// launcher hand-off and "ho:<call>" for other hand-offs, as they run on the main queue.

#include "base/VirtualClock.h"
#include "keyboard/KeyTap.h"
#include "platform/virtual/VirtualBundleInfo.h"
#include "platform/virtual/VirtualPermissions.h"
#include "platform/virtual/VirtualSystemLog.h"
#include "platform/virtual/VirtualSystemTools.h"
#include "platform/virtual/VirtualUserDefaults.h"
#include "platform/virtual/VirtualWorkspace.h"

#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace varnok::testing {

inline const std::map<std::string, std::int64_t>& keyCodes() {
    static const std::map<std::string, std::int64_t> codes{
        {"a", 0},       {"s", 1},       {"d", 2},      {"f", 3},      {"h", 4},       {"g", 5},
        {"z", 6},       {"x", 7},       {"c", 8},      {"v", 9},      {"b", 11},      {"q", 12},
        {"w", 13},      {"e", 14},      {"r", 15},     {"y", 16},     {"t", 17},      {"1", 18},
        {"2", 19},      {"3", 20},      {"4", 21},     {"5", 23},     {"o", 31},      {"u", 32},
        {"i", 34},      {"p", 35},      {"l", 37},     {"j", 38},     {"k", 40},      {"n", 45},
        {"m", 46},      {"slash", 44},  {"return", 36}, {"tab", 48},  {"space", 49},  {"delete", 51},
        {"esc", 53},    {"rcmd", 54},   {"lcmd", 55},  {"lshift", 56}, {"caps", 57},  {"lopt", 58},
        {"lctrl", 59},  {"rshift", 60}, {"ropt", 61},  {"rctrl", 62}, {"fn", 63},     {"f18", 79},
        {"kp1", 83},    {"kp2", 84},    {"kp3", 85},   {"kp4", 86},   {"eisu", 102},  {"kana", 104},
        {"f5", 96},     {"left", 123},  {"right", 124}, {"down", 125}, {"up", 126},
    };
    return codes;
}

inline std::int64_t code(const std::string& name) {
    if (name.size() > 1 && name[0] == '#') return std::stoll(name.substr(1));
    return keyCodes().at(name);
}

inline std::string keyName(std::int64_t c) {
    for (const auto& [name, value] : keyCodes())
        if (value == c) return name;
    return "#" + std::to_string(c);
}

// The side bit and generic flag of a modifier key; 0 for other keys.
inline std::pair<std::uint64_t, std::uint64_t> modifierBits(std::int64_t c) {
    using namespace platform::EventFlags;
    switch (c) {
    case 59: return {leftControl, control};
    case 62: return {rightControl, control};
    case 56: return {leftShift, shift};
    case 60: return {rightShift, shift};
    case 55: return {leftCommand, command};
    case 54: return {rightCommand, command};
    case 58: return {leftOption, option};
    case 61: return {rightOption, option};
    case 63: return {function, function};
    default: return {0, 0};
    }
}

inline std::string modsText(std::uint64_t f) {
    using namespace platform::EventFlags;
    std::string s;
    if (f & control) s += "+ctrl";
    if (f & option) s += "+opt";
    if (f & shift) s += "+shift";
    if (f & command) s += "+cmd";
    if (f & function) s += "+fn";
    return s;
}

class FakeTap final : public platform::EventTap {
public:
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
        if (location == platform::PostLocation::session && e.type != platform::EventType::systemDefined)
            if (!deliverThroughTap(copy)) return;
        if (app) app(copy, true);
    }

    // A device event: through the tap (when there is one), then to the front application.
    void device(platform::Event e) {
        if (!deliverThroughTap(e)) return;
        if (app) app(e, false);
    }

private:
    bool deliverThroughTap(platform::Event& e) {
        if (!tapAlive || !callback) return true;
        return callback(e);
    }
};

class Harness {
public:
    VirtualClock clock;
    platform::VirtualBundleInfo bundle;
    platform::VirtualUserDefaults defaults{bundle};
    platform::VirtualPermissions permissions;
    platform::VirtualSystemLog log;
    platform::VirtualWorkspace workspace{clock, "com.varnok.app"};
    platform::VirtualSystemTools tools{clock};
    FakeEvents events;
    handoff::RecordingHandoffs handoffs;
    platform::Platform platform;
    std::unique_ptr<KeyTap> tap;
    std::vector<std::string> out;
    std::unordered_set<KeyCombo> fnCombos, allCombos;
    bool capsMapped = false;
    bool windowActive = true;
    std::vector<std::string> stepsRun;

    // What the front application holds down (the invariant's view).
    std::multiset<std::int64_t> appKeysDown;
    std::set<std::int64_t> appButtonsDown;
    std::vector<std::string> violations;

    Harness() {
        platform.scheduler = &clock;
        platform.defaults = &defaults;
        platform.log = &log;
        platform.eventTaps = &events;
        platform.eventPost = &events;
        platform.workspace = &workspace;
        platform.permissions = &permissions;
        platform.systemTools = &tools;
        KeyTapLinks links;
        links.handoffs = handoffs.all();
        links.capsMappingApplied = [this] { return capsMapped; };
        links.windowFeatureActive = [this] { return windowActive; };
        links.runSteps = [this](const std::vector<AfterStep>& steps, KeyTapLinks::Done done) {
            stepsRun.push_back(std::to_string(steps.size()) + " steps");
            out.push_back("ho:steps");
            done(std::nullopt);
        };
        links.toggleHeading = [this](std::int64_t level, KeyTapLinks::Done done) {
            out.push_back("ho:heading:" + std::to_string(level));
            done(std::string("コピーできませんでした"));
        };
        links.togglePause = [this] { out.push_back("ho:togglePause"); };
        handoffs.sink = [this](const std::string& line) { out.push_back("ho:" + line); };
        tap = std::make_unique<KeyTap>(platform, std::move(links));
        tap->onPress = [this](const KeyCombo& c) { out.push_back("launch:" + keyName(c.keyCode) + modsText(KeyTap::flags(c.modifiers))); };
        events.app = [this](const platform::Event& e, bool) { record(e); };
        workspace.install("com.apple.Safari", "Safari", "/Applications/Safari.app");
        workspace.install("com.apple.TextEdit", "TextEdit", "/Applications/TextEdit.app");
    }

    bool configure(const std::vector<RemapRule>& rules) {
        rules_ = rules;
        return tap->configure(fnCombos, allCombos, rules);
    }
    const std::vector<RemapRule>& rules() const { return rules_; }

    void record(const platform::Event& e) {
        using platform::EventType;
        const std::string star = e.sourceUserData == KeyTap::mark ? "*" : "";
        switch (e.type) {
        case EventType::keyDown:
            if (!e.unicodeText.empty()) {
                out.push_back("text:" + e.unicodeText + star);
                return;
            }
            if (!e.autorepeat) appKeysDown.insert(e.keyCode);
            out.push_back("dn:" + keyName(e.keyCode) + modsText(e.flags) + star);
            return;
        case EventType::keyUp:
            if (!e.unicodeText.empty()) return;
            if (auto it = appKeysDown.find(e.keyCode); it != appKeysDown.end()) {
                appKeysDown.erase(it);
            } else {
                violations.push_back("up without down: " + keyName(e.keyCode));
            }
            out.push_back("up:" + keyName(e.keyCode) + modsText(e.flags) + star);
            return;
        case EventType::flagsChanged: {
            const bool down = (e.flags & modifierBits(e.keyCode).first) != 0;
            out.push_back(std::string(down ? "md:" : "mu:") + keyName(e.keyCode) + star);
            return;
        }
        case EventType::leftMouseDown:
        case EventType::rightMouseDown:
        case EventType::otherMouseDown:
            if (star.empty()) return;   // the user's own clicks are not what we look at
            appButtonsDown.insert(e.mouseButton);
            out.push_back("click.dn:" + buttonName(e.mouseButton) + star);
            return;
        case EventType::leftMouseUp:
        case EventType::rightMouseUp:
        case EventType::otherMouseUp:
            if (!appButtonsDown.erase(e.mouseButton)) violations.push_back("button up without down");
            out.push_back("click.up:" + buttonName(e.mouseButton) + star);
            return;
        case EventType::scrollWheel:
            out.push_back(std::string("scroll:") + (e.scrollHorizontal ? "h" : "v") + std::to_string(e.scrollLines) + star);
            return;
        case EventType::mouseMoved:
            out.push_back("move:" + num(e.location.x) + "," + num(e.location.y) + star);
            return;
        case EventType::systemDefined:
            if ((e.data1 & 0xFF00) == 0xA00) out.push_back("media:" + std::to_string(e.data1 >> 16) + star);
            return;
        default:
            return;
        }
    }

    static std::string num(double v) { return std::to_string(static_cast<long long>(v)); }
    static std::string buttonName(std::int64_t b) {
        static const char* names[] = {"left", "right", "middle", "back", "forward"};
        return b >= 0 && b < 5 ? names[b] : "#" + std::to_string(b);
    }

    // Plays a script; at the end every key is released and every timer has run.
    std::string play(const std::string& script, bool finish = true) {
        std::istringstream in(script);
        std::string step;
        while (in >> step) this->step(step);
        if (finish) {
            releaseAll();
            clock.runUntilIdle();
        }
        return joined();
    }

    void step(const std::string& step) {
        const auto colon = step.find(':');
        const std::string op = step.substr(0, colon);
        const std::string arg = colon == std::string::npos ? "" : step.substr(colon + 1);
        if (op == "d") press(code(arg), true, false);
        else if (op == "u") press(code(arg), false, false);
        else if (op == "r") press(code(arg), true, true);
        else if (op == "t") clock.advance(std::stod(arg) / 1000.0);
        else if (op == "c") click(arg);
        else if (op == "kb") keyboard_ = std::stoll(arg);
        else if (op == "front") workspace.launchNow(arg, true);
        else throw std::invalid_argument("unknown script step " + step);
        clock.runPending();
    }

    void press(std::int64_t c, bool down, bool repeat) {
        platform::Event e;
        e.keyCode = c;
        e.keyboardType = keyboard_;
        if (c == 57 && capsMapped) e.keyCode = 79;   // the system's key mapping
        const auto [side, generic] = modifierBits(c);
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
            if (KeyCombo::implicitFnKeys().contains(static_cast<std::uint32_t>(e.keyCode)))
                e.flags |= platform::EventFlags::function;
        }
        events.device(e);
    }

    void click(const std::string& button) {
        platform::Event e;
        e.type = button == "left" ? platform::EventType::leftMouseDown
                 : button == "right" ? platform::EventType::rightMouseDown
                                     : platform::EventType::otherMouseDown;
        events.device(e);
    }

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

    std::uint64_t flags() const {
        std::uint64_t f = 0;
        for (auto c : held_) {
            const auto [side, generic] = modifierBits(c);
            f |= side | generic;
        }
        return f;
    }

private:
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
inline RemapRule longPress(const std::string& from, double seconds, RemapTarget target) {
    RemapRule r = rule(from, RemapTrigger::longPress, std::move(target));
    r.longPress = seconds;
    return r;
}

} // namespace varnok::testing
