#pragma once
// The machinery of features the model feeds but does not own: each is a small interface that the
// feature's center implements and the start-up wiring plugs in. Every link is optional; a missing
// one does nothing (and a missing window drag reports that its tap is not in the asked state only
// when the settings need it).

#include "base/Scheduler.h"
#include "base/Subscription.h"
#include "keyboard/Toast.h"
#include "macro/Macro.h"
#include "macro/MacroSeries.h"
#include "palette/PaletteLink.h"
#include "present/PresentSettings.h"
#include "window/WindowSettings.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace varnok {

// Dragging other applications' windows with modifier keys.
class WindowDragControl {
public:
    virtual ~WindowDragControl() = default;
    // True when the drag tap is now in the state the settings ask for.
    virtual bool configure(const WindowSettings& settings) = 0;
};

// The presentation tools. The model holds the live settings and hands each new value down; the
// tools act on the last one they were given.
class PresentControl {
public:
    virtual ~PresentControl() = default;
    // Takes the live settings and reconciles the running tools with them (closes a whiteboard
    // switched off …).
    virtual void applySettings(const PresentSettings& live) = 0;
};

// The clipboard history's pasteboard poll, started or stopped to match its feature switch.
class ClipboardWatch {
public:
    virtual ~ClipboardWatch() = default;
    virtual void update() = 0;
    // The number of entries, which the sidebar shows, and a watch on it.
    virtual int count() const { return 0; }
    virtual Subscription observeCount(std::function<void()>) { return {}; }
};

// The macro triggers' copy of the global pause.
class TriggerPause {
public:
    virtual ~TriggerPause() = default;
    virtual void setPaused(bool paused) = 0;
};

// The open panel that picks an installed application.
struct ChosenApp {
    std::string bundleID;   // empty when the bundle has none
    std::string name;       // the display name without a trailing ".app"
    std::string path;       // where the application lies
};
class AppChooser {
public:
    virtual ~AppChooser() = default;
    // None when the user cancels.
    virtual std::optional<ChosenApp> chooseApplication(const std::string& prompt) = 0;
};

// The macro engine: it takes every new list, runs a macro with the text of what started it, and
// passes on the failures meant for the user.
class MacroEngine {
public:
    virtual ~MacroEngine() = default;
    virtual void setMacros(const MacroSeries& macros) = 0;
    virtual void run(const Macro& macro, const std::string& trigger) = 0;
    // A run whose outcome ("ok", "missing", "cancelled", "failed" or "refused", and a message) goes
    // to done; a macro already running is ignored, without done.
    using RunDone = std::function<void(const std::string& result, const std::optional<std::string>& message)>;
    virtual void run(const Macro& macro, const std::string& trigger, RunDone done) {
        run(macro, trigger);
        if (done) done("ok", std::nullopt);
    }
    virtual bool isRunning(const Uuid& /*macro*/) const { return false; }
    virtual void setOnFailure(std::function<void(const std::string& message)> fn) = 0;
    // Called with each step as it begins, and with none when a run ends.
    virtual void setOnStep(std::function<void(const std::optional<Uuid>& step)> fn) = 0;
};

// This Mac's history of the macro list. Called one call at a time where the list is written, on
// the model's write queue or in its flush, never once the model has gone.
class MacroHistoryLink {
public:
    virtual ~MacroHistoryLink() = default;
    // The list as the file held it when this run first wrote it. dataFolder: the macro data folder
    // as the main thread read it.
    virtual void seed(const MacroSeries& macros, std::optional<TimePoint> fileDate,
                      const std::filesystem::path& dataFolder) = 0;
    virtual void record(const MacroSeries& macros, TimePoint now, const std::filesystem::path& dataFolder) = 0;
};

// The recorder of typing and application switches: one recording at a time, whose steps go to
// finish once it stops.
class MacroRecorderLink {
public:
    virtual ~MacroRecorderLink() = default;
    // Nothing while a recording runs. onFailure hears why one could not start.
    virtual void start(std::function<void(std::vector<MacroStep> steps)> finish,
                       std::function<void(const std::string& message)> onFailure) = 0;
    virtual void stop() = 0;
    virtual bool recording() const = 0;
};

struct ModelLinks {
    WindowDragControl* windowDrag = nullptr;
    PresentControl* present = nullptr;
    ClipboardWatch* clipboard = nullptr;
    TriggerPause* triggerPause = nullptr;
    Toast* toast = nullptr;
    AppChooser* appChooser = nullptr;
    MacroEngine* macroEngine = nullptr;
    PaletteLink* palettes = nullptr;
    MacroHistoryLink* macroHistory = nullptr;
    MacroRecorderLink* macroRecorder = nullptr;
};

} // namespace varnok
