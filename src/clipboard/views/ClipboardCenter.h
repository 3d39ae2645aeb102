#pragma once
// Opens, places and closes the picker, copies with ⌘C and pastes a pick into the front
// application: the key engine's clipboard hand-off. The panel opens on the screen under the
// pointer (else the main one), centered across its visible frame and raised a tenth of its height
// above the middle. A pick closes the panel, puts the entry on the clipboard 0.08 s later and types
// a marked ⌘V; where posted keys reach no application (a desktop) the entry is put as the panel
// closes and stays there for the user to paste. Main thread only.

#include "base/Scheduler.h"
#include "base/WeakGuard.h"
#include "clipboard/ClipItem.h"
#include "keyboard/Handoffs.h"
#include "platform/Screens.h"
#include "settings/KeyCombo.h"

#include <functional>
#include <memory>
#include <vector>

namespace varnok {

class ClipboardHistory;
class ClipboardListView;
class ClipboardPanel;
class ClipboardState;
class FeatureSwitch;
class Toast;
namespace platform {
class EventPost;
class OwnWindows;
class Screens;
class Sound;
struct Event;
} // namespace platform

class ClipboardCenter final : public handoff::ClipboardCenter {
public:
    static constexpr double pasteDelay = 0.08;
    static constexpr KeyCombo paste{9, KeyCombo::command};

    struct Services {
        ClipboardHistory& history;
        Scheduler& scheduler;
        const FeatureSwitch& switches;
        platform::Screens* screens = nullptr;
        platform::EventPost* pointer = nullptr;
        platform::OwnWindows* windows = nullptr;
        platform::Sound* sound = nullptr;
        // Types a key combination, marked as the program's own.
        std::function<void(const KeyCombo&)> press = {};
        // Read when a notice is shown.
        std::function<Toast*()> toast = {};
        bool pasteWithKeys = true;
    };

    explicit ClipboardCenter(Services services);
    ~ClipboardCenter() override;

    void toggle() override;
    void show();
    void close();

    ClipboardPanel* panel() const { return panel_.get(); }
    ClipboardState* state() const { return state_.get(); }
    ClipboardListView* view() const { return view_; }

    // Where the panel goes: top-left global coordinates.
    static platform::Rect placement(const std::vector<platform::Display>& displays,
                                    const std::optional<platform::Display>& main, platform::Point pointer);

private:
    bool copyKey(const platform::Event& event);
    void pick(const ClipItem& item);
    void beep();

    Services s_;
    std::unique_ptr<ClipboardState> state_;
    std::unique_ptr<ClipboardPanel> panel_;
    ClipboardListView* view_ = nullptr;
    // The panel goes before the state it shows.
    struct Closed {
        std::unique_ptr<ClipboardState> state;
        std::unique_ptr<ClipboardPanel> panel;
    };
    std::vector<Closed> closing_;
    WeakGuard guard_;
};

} // namespace varnok
