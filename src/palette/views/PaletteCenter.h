#pragma once
// The one controller of the pop-up palette: the key engine's palette hand-off and the model's
// palette link. A palette's key opens its panel beside the pointer (or where the placement says),
// the same key closes it and another replaces it; the panel's keys move, type ahead, copy (⌘C),
// pick (Return) and close (Esc). A pick closes the panel (a pinned one hides and comes back
// without the keys) and hands the item to the runner 0.08 s later; paths that name nothing beep
// once and are reported. Where posted keys reach no application (a desktop), a text pick is put on
// the clipboard as ⌘C puts it. Main thread only.

#include "base/Scheduler.h"
#include "base/WeakGuard.h"
#include "keyboard/Handoffs.h"
#include "links/ModelLinks.h"
#include "palette/KeyPalette.h"
#include "palette/PalettePlacement.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace varnok {

class FeatureSwitch;
class PaletteListView;
class PalettePanel;
class PaletteRunner;
class PaletteState;
class Toast;
namespace platform {
class EventPost;
class OwnWindows;
class Pasteboard;
class Screens;
class Sound;
class UserDefaults;
struct Event;
} // namespace platform

class PaletteCenter final : public handoff::PaletteCenter, public PaletteLink {
public:
    static constexpr double runDelay = 0.08;
    static constexpr double showAgainDelay = 0.6;

    struct Services {
        Scheduler& scheduler;
        const FeatureSwitch& switches;
        platform::UserDefaults& defaults;
        PaletteRunner& runner;
        platform::Screens* screens = nullptr;
        platform::EventPost* pointer = nullptr;
        platform::OwnWindows* windows = nullptr;
        platform::Sound* sound = nullptr;
        // Where ⌘C puts its text: the user's clipboard.
        platform::Pasteboard* clipboard = nullptr;
        // Read when a notice is shown.
        std::function<Toast*()> toast = {};
        bool pasteWithKeys = true;
        // The zone dates are filled in with; empty: the system's.
        std::string timeZone = {};
    };

    explicit PaletteCenter(Services services);
    ~PaletteCenter() override;

    // The model's link.
    void setPalettes(const std::vector<KeyPalette>& palettes) override;
    void setOnFailure(std::function<void(const std::string&)> fn) override { onFailure = std::move(fn); }
    // The key engine's hand-off.
    void toggle(const Uuid& palette) override;

    const std::vector<KeyPalette>& palettes() const { return palettes_; }
    // "（なし）" for an id no palette has.
    std::string name(const std::optional<Uuid>& id) const;
    void show(const KeyPalette& palette);
    void close();

    std::function<void(const std::string& message)> onFailure;

    PalettePanel* panel() const { return panel_.get(); }
    PaletteState* state() const { return state_.get(); }
    PaletteListView* view() const;

    // What the panel does with a key; true when it used it.
    bool key(const platform::Event& event);

private:
    void pick(const PaletteItem& item);
    void runItem(const PaletteItem& item);
    bool copy(const PaletteItem& item);
    void beep();
    PalettePlaces::Screens screens() const;
    platform::Point pointer() const;

    Services s_;
    std::vector<KeyPalette> palettes_;
    std::unordered_map<Uuid, std::string> names_;
    std::unique_ptr<PaletteState> state_;
    std::unique_ptr<PalettePanel> panel_;
    // The close may come from inside the panel's own handlers: what it ends goes a turn later.
    struct Closed {
        std::unique_ptr<PaletteState> state;
        std::unique_ptr<PalettePanel> panel;
    };
    std::vector<Closed> closing_;
    Timer showAgain_;
    WeakGuard guard_;
};

} // namespace varnok
