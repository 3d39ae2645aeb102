#pragma once
// What a feature's page reaches of the program: the model's slices and the few cells pages share,
// the shared preferences and the platform (its defaults, installed applications, file manager, open
// panels, keyboard layout and permissions), and the palettes and macros that a key or an item can
// open or run.

#include "base/Published.h"
#include "base/Uuid.h"

#include <functional>
#include <string>
#include <vector>

namespace varnok {

class AppModel;
class DraftsModel;
class LauncherModel;
class MacroModel;
class PaletteModel;
class PresentModel;
class RulesModel;
class WindowModel;
class Prefs;
class RecordingClaims;
struct PresentSettings;
struct RemapRule;
struct WindowSettings;
enum class PresentAction;
namespace platform { struct Platform; }
namespace MacroSamples { struct Library; }

// The palettes and macros a target can open or run: ids and names in the model's order.
struct TargetItems {
    struct Item {
        Uuid id;
        std::string name;
        bool operator==(const Item&) const = default;
    };
    std::function<std::vector<Item>()> palettes;
    std::function<std::vector<Item>()> macros;

    static TargetItems of(const PaletteModel& palettes, const MacroModel& macros);
};

// A page reaches its own slice of the model through these, and the few cells of the whole model that
// pages share, without the whole model's header: a change to one feature's slice rebuilds no other
// feature's pages.
class PaneServices {
public:
    // The slices and cells of the model; the model itself is not kept.
    PaneServices(AppModel& model, Prefs& prefs, const platform::Platform& platform);

    Prefs& prefs;
    const platform::Platform& platform;

    PaletteModel& paletteModel() const { return *palettes_; }
    LauncherModel& launcherModel() const { return *launcher_; }
    RulesModel& rulesModel() const { return *rules_; }
    DraftsModel& draftsModel() const { return *drafts_; }
    MacroModel& macroModel() const { return *macros_; }
    WindowModel& windowModel() const { return *window_; }
    PresentModel& presentModel() const { return *present_; }
    TargetItems targetItems() const { return TargetItems::of(*palettes_, *macros_); }

    // The controls that listen for keys hold their claims here.
    RecordingClaims& recordingClaims() const { return *claims_; }
    Published<bool>& axTrusted() const { return *trusted_; }
    // Reads the Accessibility permission again.
    void refreshKM() const;

    // The window page's settings, the drag's failure to start and the other tools that snap windows.
    Published<WindowSettings>& windowSettings() const;
    Published<bool>& windowTapFailed() const;
    std::vector<std::string> bttConflicts() const;

    // The presentation page's settings and the rules that start a tool.
    Published<PresentSettings>& presentSettings() const;
    std::vector<RemapRule> presentKeys(PresentAction action) const;

    // The program's URLs, as the model carries them out (run, show or ask for a macro).
    void handleURL(const std::string& url) const;

    // The snapshot modes' sample macros, no launcher entries: the model reads and writes nothing from
    // now on.
    void loadSampleMacros(const MacroSamples::Library& library) const;

private:
    PaletteModel* palettes_;
    LauncherModel* launcher_;
    RulesModel* rules_;
    DraftsModel* drafts_;
    MacroModel* macros_;
    WindowModel* window_;
    PresentModel* present_;
    RecordingClaims* claims_;
    Published<bool>* trusted_;
    // What only the whole model carries out.
    std::function<void()> refresh_;
    std::function<void(const std::string&)> handle_;
    std::function<void(const MacroSamples::Library&)> sample_;
};

} // namespace varnok
