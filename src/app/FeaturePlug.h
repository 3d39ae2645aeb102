#pragma once
// How a feature plugs into the program: its center gives one structure of what it implements (the
// key engine's hand-offs, the model's links, the shell's links and the snapshot modes that draw its
// screens) and the core installs every feature's structure in one place. A member left empty is not
// the feature's: the core keeps what an earlier feature gave.

#include "app/ShellLinks.h"
#include "base/Task.h"
#include "keyboard/Handoffs.h"
#include "links/ModelLinks.h"
#include "platform/AXWindows.h"
#include "present/PresentSettings.h"
#include "checks/SelfTest.h"
#include "settings/Feature.h"
#include "window/WindowParts.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QDialog;
class QWidget;

namespace varnok {

class AppModel;
class Core;
class MenuPathField;
template <class T>
struct Binding;
struct RemapRule;
class MacroCenter;
namespace platform { struct Platform; }

struct SnapshotMode {
    // The mode it draws; a name ending in ":" takes every mode that starts with it.
    std::string name;
    // Builds the screen, draws it and ends the run through finish with the snapshot's exit status.
    std::function<void(const std::string& mode, std::function<void(int status)> finish)> draw;

    bool matches(const std::string& mode) const {
        if (!name.empty() && name.back() == ':') return mode.compare(0, name.size(), name) == 0;
        return mode == name;
    }
};

// The presentation tools' own checks over the one set of tools the core made, for the self-test.
struct PresentChecks {
    std::function<SelfTest::Results()> drawUnit, cursorUnit, timerUnit;
    std::function<Task<SelfTest::Results>()> drawLive, cursorLive, timerLive;
    // The live settings every tool reads, and putting a copy back without re-applying any tool.
    std::function<PresentSettings()> live;
    std::function<void(const PresentSettings&)> putBack;
};

// What one feature asks of another. Each is read at the moment of use (through the core), so the
// order of the features does not matter; an empty one answers false.
struct FeatureLinks {
    // True while the drawing takes the pointer: the window drag starts no drag and ends a hover drag.
    std::function<bool()> suppressWindowDrag;
    // Places a window (none: the front application's focused one) as a window key does; cycle steps
    // a repeated half through its widths. Main thread.
    std::function<void(WindowAction action, std::optional<platform::AXElement> window, bool cycle)> windowAction;
    // The window feature's drag watcher and the rest the self-test drives; none without the feature.
    std::function<std::optional<WindowParts>()> windowParts;
    // The run gate, which the triggers join.
    std::function<MacroCenter*()> macroGate;
    // Opens the run-by-name panel afresh.
    std::function<void()> showMacroFinder;
    // The sheet that edits one rule over the model of the window that asks, for a page that sets a
    // key of its own (the palette page's keys).
    std::function<QDialog*(AppModel& model, const RemapRule& rule, QWidget* window)> ruleSheet;
    // The menu path editor over the model of the window that asks, bound to a path the caller holds
    // and offering the menus of apps (bundle identifiers) first.
    std::function<MenuPathField*(AppModel& model, const Binding<std::vector<std::string>>& path,
                                 const std::vector<std::string>& apps, QWidget* parent)>
        menuPathEditor;
    // The presentation tools' checks; none while no feature offers them.
    std::function<std::optional<PresentChecks>()> presentChecks;
};

// A feature's page in the main window, made over the model of the window that asks. The views make
// it, so its type is theirs; that window takes it.
struct FeaturePane {
    Feature feature;
    std::function<QWidget*(AppModel& model)> make;
};

struct FeaturePlug {
    // The center itself and whatever else the links point into; kept as long as the core.
    std::shared_ptr<void> owner;
    handoff::Handoffs handoffs;
    ModelLinks model;
    ShellLinks shell;
    FeatureLinks features;
    std::vector<SnapshotMode> snapshotModes;
    std::vector<FeaturePane> panes;
};

// One feature as the core builds it; either part may be empty.
struct FeatureMaker {
    std::string name;
    // Before the engines exist: may put services of its own into the platform (the snapshot mode's
    // in-memory defaults). What it gives back lives as long as the core.
    std::function<std::shared_ptr<void>(platform::Platform& platform)> preparePlatform;
    // Once the engines exist: the center and what it plugs in. The core holds the platform, the
    // engines and what the features before this one installed; the model does not exist yet.
    std::function<FeaturePlug(Core& core)> make;
};

// Lays `plug` over `into`: every member plug sets replaces what was there; the attach hooks add up.
void layOver(FeaturePlug& into, FeaturePlug plug);

} // namespace varnok
