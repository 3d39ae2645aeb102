#pragma once
// What the step editors reach outside the model: the open panels, the application chooser, the
// files and pictures of this machine, the click step's pointer and screen, the known Macs and the
// clipboard a card copies one step to. The macro views' plug installs the program's; tests hand
// their own through the list's context. Any member may be empty: its control then does nothing.

#include "base/Task.h"
#include "macro/Macro.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace varnok {

class AppChooser;
class MenuPathField;
class Scheduler;
template <class T>
struct Binding;
class PaneServices;
namespace platform {
class Dialogs;
class EventTaps;
class FileSystem;
class Images;
}

struct StepPick {
    std::string mode;   // "window" or "screen"
    int dx = 0;
    int dy = 0;
};

struct StepEditorServices {
    Scheduler* scheduler = nullptr;
    platform::Dialogs* dialogs = nullptr;
    platform::EventTaps* taps = nullptr;
    AppChooser* apps = nullptr;
    const platform::FileSystem* files = nullptr;
    const platform::Images* images = nullptr;
    std::filesystem::path home;
    std::string machine;
    std::function<std::vector<std::string>()> knownMacs;
    // The click step's pointer, its screen cut and the Screen Recording permission.
    std::function<StepPick()> pick;
    std::function<Task<std::optional<std::string>>(CancelToken)> captureRegion;
    std::function<bool()> permitted;
    std::function<void()> askPermission;
    // One step, ids kept.
    std::function<void(const std::vector<MacroStep>&)> copySteps;
    // The menu step's path editor over the card's services, from the feature that owns it; none, or
    // none made, shows a plain field.
    std::function<MenuPathField*(const PaneServices& pane, const Binding<std::vector<std::string>>& path, QWidget* parent)>
        menuEditor;

    // The ones the plug installed; empty services before.
    static const StepEditorServices& installed();
    static void install(StepEditorServices services);
};

} // namespace varnok
