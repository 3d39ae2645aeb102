#pragma once
// The recorder: while it runs, key-downs anywhere (through a listen-only session tap at the tail)
// and applications coming to the front are noted, and when it stops they become typed text, key,
// wait and open-application steps. The program hides itself meanwhile and shows only a small bar
// with the stop button. One recorder a process, owned by the macro feature's center.
//
// Main thread only; no Qt here: the bar is behind RecorderBar.

#include "base/Scheduler.h"
#include "macro/Macro.h"
#include "platform/Events.h"
#include "platform/Screens.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace varnok {

namespace platform {
class Permissions;
class Workspace;
} // namespace platform

struct RecordEvent {
    struct App {
        std::string bundleID;
        std::string name;
        std::string path;
        double at = 0;
        bool operator==(const App&) const = default;
    };
    struct Key {
        std::uint32_t code = 0;
        std::uint32_t mods = 0;   // Carbon bits, as in KeyCombo
        std::string chars;
        double at = 0;
        bool operator==(const Key&) const = default;
    };
    std::variant<App, Key> event;
    bool operator==(const RecordEvent&) const = default;

    static RecordEvent app(std::string bundleID, std::string name, std::string path, double at) {
        return RecordEvent{App{std::move(bundleID), std::move(name), std::move(path), at}};
    }
    static RecordEvent key(std::uint32_t code, std::uint32_t mods, std::string chars, double at) {
        return RecordEvent{Key{code, mods, std::move(chars), at}};
    }
};

namespace MacroRecording {
// The 27 keys that are always key steps (function keys, Return, Tab, Escape, the arrows …).
bool isSpecialKey(std::uint32_t code);
// Runs of typing become one text step; a pause of a second or more before anything else is a wait
// of 1, 2, 3 or 5 s; ⌘Tab and ⌘` leave no trace but the application that comes to the front.
std::vector<MacroStep> steps(const std::vector<RecordEvent>& events);
} // namespace MacroRecording

// The floating bar while recording: shown at a frame (top-left origin), hidden, and its button
// calls the stop it was given.
class RecorderBar {
public:
    virtual ~RecorderBar() = default;
    virtual void show(const platform::Rect& frame, std::function<void()> stop) = 0;
    virtual void hide() = 0;
};

class MacroRecorder {
public:
    static constexpr double ownActivationGap = 0.8;
    static constexpr double barWidth = 300;
    static constexpr double barHeight = 52;

    struct Services {
        platform::EventTaps* taps = nullptr;
        platform::Workspace* workspace = nullptr;
        platform::Permissions* permissions = nullptr;
        platform::Screens* screens = nullptr;
        Scheduler* scheduler = nullptr;
        // Made on the first start and kept; none: no bar.
        std::function<std::unique_ptr<RecorderBar>()> makeBar;
    };

    explicit MacroRecorder(Services services);
    ~MacroRecorder();
    MacroRecorder(const MacroRecorder&) = delete;
    MacroRecorder& operator=(const MacroRecorder&) = delete;

    // Nothing while recording. Without the Accessibility permission: the prompt and the settings
    // page, no start and no message. A refused tap: onFailure hears why.
    void start(std::function<void(std::vector<MacroStep>)> finish,
               std::function<void(const std::string&)> onFailure = {});
    // Nothing while idle.
    void stop();
    bool recording() const { return recording_; }
    const std::vector<RecordEvent>& events() const { return events_; }
    RecorderBar* bar() const { return bar_.get(); }

private:
    bool keyDown(platform::Event& event);
    void frontChanged(const std::string& bundleID, const std::string& name, const std::string& path);
    void showBar();

    Services s_;
    bool recording_ = false;
    std::vector<RecordEvent> events_;
    std::unique_ptr<platform::EventTap> tap_;
    std::uint64_t observer_ = 0;
    std::unique_ptr<RecorderBar> bar_;
    std::function<void(std::vector<MacroStep>)> finish_;
    double startedAt_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace varnok
