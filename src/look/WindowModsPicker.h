#pragma once
// The modifiers of a window drag: one check box each for ⌃, ⇧ and ⌘ (⌥ is the system's tiling key),
// 12 points apart. Each box adds or removes its bit and leaves the others; every mask is allowed,
// none included, and the owner's write decides what it accepts.

#include "look/Binding.h"

#include <QWidget>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace varnok {

class ThemeCheckBox;

class WindowModsPicker : public QWidget {
public:
    static const std::vector<std::pair<std::uint32_t, std::string>>& items();

    explicit WindowModsPicker(Binding<std::uint32_t> mods, QWidget* parent = nullptr);
    // Reads the binding again.
    void refresh();
    ThemeCheckBox* box(std::uint32_t bit) const;

private:
    Binding<std::uint32_t> mods_;
    std::vector<std::pair<std::uint32_t, ThemeCheckBox*>> boxes_;
};

} // namespace varnok
