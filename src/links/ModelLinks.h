#pragma once
// The machinery of features the model feeds but does not own: each is a small interface that the
// feature's center implements and the start-up wiring plugs in. Every link is optional; a missing
// one does nothing (and a missing window drag reports that its tap is not in the asked state only
// when the settings need it).

#include "base/Scheduler.h"
#include "base/Subscription.h"
#include "keyboard/Toast.h"
#include "macro/MacroLinks.h"
#include "palette/PaletteLink.h"
#include "present/PresentControl.h"
#include "window/WindowDragControl.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace varnok {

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
