#pragma once
// What a remap rule does when it fires: send a key, add modifiers, type a text, click, place the
// front window … Every field exists on every target; only the kind decides which ones count, so a
// target keeps what the user typed while they try another kind in the editor.

#include "base/EnumCases.h"
#include "base/JsonFwd.h"
#include "base/Scheduler.h"
#include "base/Uuid.h"
#include "present/PresentAction.h"
#include "settings/AfterStep.h"
#include "settings/KeyCombo.h"
#include "window/WindowAction.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace varnok {

enum class RemapTargetKind {
    key,
    modifiers,
    sequence,
    steps,
    heading,
    menu,
    text,
    palette,
    macro,
    macroFinder,
    clipboard,
    system,
    click,
    scroll,
    move,
    window,
    present,
    none,
};

enum class ClickButton { left, right, middle, back, forward };

enum class Direction { up, down, left, right };

enum class SystemAction {
    volumeUp,
    volumeDown,
    mute,
    playPause,
    next,
    previous,
    brightnessUp,
    brightnessDown,
    kbdLightUp,
    kbdLightDown,
    missionControl,
    spotlight,
    lockScreen,
    screenshotArea,
    screenshotFull,
    screenshotTool,
    togglePause,
    appWindows,
    showDesktop,
    notificationCenter,
    apps,
    quickNote,
    screenSaver,
    displaySleep,
};

template <>
struct EnumCases<RemapTargetKind> {
    static constexpr std::array<std::pair<RemapTargetKind, std::string_view>, 18> cases{{
        {RemapTargetKind::key, "key"},
        {RemapTargetKind::modifiers, "modifiers"},
        {RemapTargetKind::sequence, "sequence"},
        {RemapTargetKind::steps, "steps"},
        {RemapTargetKind::heading, "heading"},
        {RemapTargetKind::menu, "menu"},
        {RemapTargetKind::text, "text"},
        {RemapTargetKind::palette, "palette"},
        {RemapTargetKind::macro, "macro"},
        {RemapTargetKind::macroFinder, "macroFinder"},
        {RemapTargetKind::clipboard, "clipboard"},
        {RemapTargetKind::system, "system"},
        {RemapTargetKind::click, "click"},
        {RemapTargetKind::scroll, "scroll"},
        {RemapTargetKind::move, "move"},
        {RemapTargetKind::window, "window"},
        {RemapTargetKind::present, "present"},
        {RemapTargetKind::none, "none"},
    }};
};

template <>
struct EnumCases<ClickButton> {
    static constexpr std::array<std::pair<ClickButton, std::string_view>, 5> cases{{
        {ClickButton::left, "left"},
        {ClickButton::right, "right"},
        {ClickButton::middle, "middle"},
        {ClickButton::back, "back"},
        {ClickButton::forward, "forward"},
    }};
};

template <>
struct EnumCases<Direction> {
    static constexpr std::array<std::pair<Direction, std::string_view>, 4> cases{{
        {Direction::up, "up"},
        {Direction::down, "down"},
        {Direction::left, "left"},
        {Direction::right, "right"},
    }};
};

template <>
struct EnumCases<SystemAction> {
    static constexpr std::array<std::pair<SystemAction, std::string_view>, 24> cases{{
        {SystemAction::volumeUp, "volumeUp"},
        {SystemAction::volumeDown, "volumeDown"},
        {SystemAction::mute, "mute"},
        {SystemAction::playPause, "playPause"},
        {SystemAction::next, "next"},
        {SystemAction::previous, "previous"},
        {SystemAction::brightnessUp, "brightnessUp"},
        {SystemAction::brightnessDown, "brightnessDown"},
        {SystemAction::kbdLightUp, "kbdLightUp"},
        {SystemAction::kbdLightDown, "kbdLightDown"},
        {SystemAction::missionControl, "missionControl"},
        {SystemAction::spotlight, "spotlight"},
        {SystemAction::lockScreen, "lockScreen"},
        {SystemAction::screenshotArea, "screenshotArea"},
        {SystemAction::screenshotFull, "screenshotFull"},
        {SystemAction::screenshotTool, "screenshotTool"},
        {SystemAction::togglePause, "togglePause"},
        {SystemAction::appWindows, "appWindows"},
        {SystemAction::showDesktop, "showDesktop"},
        {SystemAction::notificationCenter, "notificationCenter"},
        {SystemAction::apps, "apps"},
        {SystemAction::quickNote, "quickNote"},
        {SystemAction::screenSaver, "screenSaver"},
        {SystemAction::displaySleep, "displaySleep"},
    }};
};

std::string label(RemapTargetKind kind);
std::string tileLabel(RemapTargetKind kind);   // the shorter text of the editor's kind tiles
std::string label(ClickButton button);
std::string label(Direction direction);
std::string label(SystemAction action);
// The verb phrase of the action inside a rule's sentence.
std::string sentence(SystemAction action);

struct TargetNames;

struct RemapTarget {
    RemapTargetKind kind = RemapTargetKind::key;
    KeyCombo key{53, 0};                    // key: the combination to send (Escape until chosen)
    std::uint32_t mods = 0;                 // modifiers: KeyCombo modifier bits to add
    std::vector<KeyCombo> keys{};             // sequence: sent one after another
    std::string text{};                     // text: typed with its date placeholders filled in
    std::vector<AfterStep> steps{};           // steps: keys, texts and waits in order
    SystemAction system = SystemAction::playPause;
    ClickButton button = ClickButton::right;
    Direction direction = Direction::down;  // scroll, move
    std::int64_t amount = 3;                // heading level, scroll lines or move pixels
    std::vector<std::string> menu{};          // menu-bar title first, down to the item
    std::optional<Uuid> palette{};
    std::optional<Uuid> macro{};
    WindowAction window = WindowAction::leftHalf;
    PresentAction present = PresentAction::draw;

    // A target of this kind with every other field at its default.
    static RemapTarget make(RemapTargetKind kind) { return RemapTarget{.kind = kind}; }

    bool isValid() const;
    // Fires again on the auto-repeats of a source key that stays down.
    bool repeats() const;

    // Short text for lists, key caps and tiles; palettes and macros named by the installed look-ups.
    std::string summary() const;
    std::string summary(const TargetNames& names) const;
    // The verb phrase inside a rule's sentence; hold: the target is in force while a key is held.
    std::string action(bool hold) const;
    std::string action(bool hold, const TargetNames& names) const;

    // The text a text target types at `now`: its date placeholders filled in.
    static std::string typedText(std::string_view text, TimePoint now, std::string_view timeZoneId = {});

    bool operator==(const RemapTarget&) const = default;
};

// The palette and macro centers own the names of their items; they install these look-ups. An id
// without a name, or no look-up at all, reads "（なし）".
struct TargetNames {
    using Lookup = std::function<std::optional<std::string>(const Uuid&)>;
    Lookup palette;
    Lookup macro;

    static void install(TargetNames names);   // main thread
    static const TargetNames& current();
    static std::string paletteName(const std::optional<Uuid>& id);
    static std::string macroName(const std::optional<Uuid>& id);
    // The same through these look-ups rather than the installed ones.
    std::string paletteNameOf(const std::optional<Uuid>& id) const;
    std::string macroNameOf(const std::optional<Uuid>& id) const;
};

template <>
struct JsonTraits<RemapTarget> {
    static RemapTarget read(const JsonValue& v);
    static Json write(const RemapTarget& target);
};

} // namespace varnok
