#pragma once
// Check boxes over a set of modifier bits (KeyCombo's Carbon layout): each box adds or removes its
// bit and carries every other bit through, so bits a picker does not show stay as they were; every
// combination is allowed, none included, and the owner's write decides what it accepts.
//
// ModifierPicker offers ⌃ ⌥ ⇧ ⌘, 8 points apart (the modifiers a rule adds); WindowModsPicker the
// modifiers of a window drag, ⌃ ⇧ ⌘ 12 points apart (⌥ is the system's tiling key).

#include "look/Binding.h"

#include <QWidget>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace varnok {

class ThemeCheckBox;

class ModifierBoxes : public QWidget {
public:
    using Items = std::vector<std::pair<std::uint32_t, std::string>>;
    // Reads the binding again.
    void refresh();
    ThemeCheckBox* box(std::uint32_t bit) const;

protected:
    ModifierBoxes(const Items& items, int spacing, Binding<std::uint32_t> mods, QWidget* parent);

private:
    Binding<std::uint32_t> mods_;
    std::vector<std::pair<std::uint32_t, ThemeCheckBox*>> boxes_;
};

class ModifierPicker : public ModifierBoxes {
public:
    static const Items& items();
    explicit ModifierPicker(Binding<std::uint32_t> mods, QWidget* parent = nullptr);
};

class WindowModsPicker : public ModifierBoxes {
public:
    static const Items& items();
    explicit WindowModsPicker(Binding<std::uint32_t> mods, QWidget* parent = nullptr);
};

} // namespace varnok
