#pragma once
// The launcher's slice of the model: the entries with their file and undo, the list's view mode,
// the keyboard map's modifiers, the entry under edit, the keys that did not register and those the
// system holds, and the launcher page's operations. The model that owns the slice registers the
// file and the keys; the slice asks it to register them again after a change.
//
// Main thread only.

#include "base/Published.h"
#include "base/Scheduler.h"
#include "settings/Feature.h"
#include "settings/KeyCombo.h"
#include "settings/LaunchEntry.h"
#include "store/ModelFile.h"
#include "store/Notice.h"
#include "store/SliceOwner.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace varnok {

class Launcher;
class StepRunner;
class UndoManager;
class WeakGuard;
namespace platform { struct Platform; }

class LauncherModel {
public:
    // What the slice reaches of the model that owns it; asked only once the owner is made.
    class Owner : public virtual SliceOwner {
    public:
        // A launch or its after-launch steps failed: the beep, the notice and the notification.
        virtual void launchFailed(const std::string& text) = 0;
        virtual Published<bool>& pausedFlag() = 0;
        virtual Published<bool>& accessibilityTrusted() = 0;
        // The most time between two presses of one key that count together.
        virtual double tapSeconds() const = 0;

    protected:
        ~Owner() = default;
    };

    // The letters A C D E F H M N Q, which the system itself uses with fn alone.
    static constexpr std::array<std::uint32_t, 9> macFnLetters{0, 8, 2, 14, 3, 4, 46, 45, 12};

    // Every assignment, no effect: changes go through setEntries() and the launcher file's reading.
    Published<std::vector<LaunchEntry>> entries;
    Published<ViewMode> mode;                                  // every assignment, no effect
    Published<std::uint32_t> keyboardModifiers;                // every assignment, no effect
    Published<std::unordered_set<KeyCombo>> failedCombos;      // every assignment, no effect
    Published<std::unordered_set<KeyCombo>> systemCombos;      // every assignment, no effect
    Published<std::optional<LaunchEntry>> editing;             // every assignment, no effect

    void upsert(const LaunchEntry& entry);
    void toggle(const LaunchEntry& entry);
    void deleteEntry(const LaunchEntry& entry);
    // One undo step under undoName; redo works the same way.
    void setEntries(std::vector<LaunchEntry> list, const std::string& undoName);
    // A setting draft or a backup replacing every entry: one undo step "設定の読み込み".
    void replaceEntries(std::vector<LaunchEntry> list);
    void persist();
    bool isDuplicate(const LaunchEntry& entry) const;
    std::optional<std::string> warning(const LaunchEntry& entry) const;
    void run(const LaunchEntry& entry);
    // The press handler of the hot keys and of the key tap: presses of one key within the tap
    // interval count together, and the entry for their count opens once no further press can count.
    void pressed(const KeyCombo& combo);
    // The enabled entries of the key, less those the front application is excluded from.
    std::vector<LaunchEntry> active(const KeyCombo& combo) const;
    void fire(const KeyCombo& combo, int count);
    // False before the launcher file's first reading and after a failed one: nothing is written over it.
    bool entriesFileReady() const { return launcherFile_->ready(); }

    Owner& owner() const { return owner_; }

protected:
    // platform must hold apps.
    LauncherModel(Owner& owner, const platform::Platform& platform, Launcher& launcher, StepRunner& steps);
    ~LauncherModel();
    LauncherModel(const LauncherModel&) = delete;
    LauncherModel& operator=(const LauncherModel&) = delete;

    // Registered by the owner, in the poll's order.
    ModelFile<std::vector<LaunchEntry>>* launcherFile_ = nullptr;

private:
    struct PendingPress {
        KeyCombo combo;
        int count = 0;
        Timer work;
    };

    Owner& owner_;
    const platform::Platform& platform_;
    Launcher& launcher_;
    StepRunner& steps_;
    std::optional<PendingPress> pending_;
};

} // namespace varnok
