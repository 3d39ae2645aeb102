/*
 * Builds a row of check boxes whose state lives in the binding, not in the boxes. A click reads
 * the bits, changes one, writes them back and then sets each box from the binding again, so a
 * write that the owner refuses or alters shows at once. The two pickers differ only in their items
 * and spacing.
 */
#include "look/WindowModsPicker.h"

#include "look/ThemeCheckBox.h"
#include "look/UIType.h"

#include <QHBoxLayout>

namespace varnok {

ModifierBoxes::ModifierBoxes(const Items& items, int spacing, Binding<std::uint32_t> mods, QWidget* parent)
    : QWidget(parent), mods_(std::move(mods)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    for (const auto& [bit, label] : items) {
        auto* b = new ThemeCheckBox(label, this);
        b->setFont(UIType::body());
        b->setObjectName(QString::number(bit, 16));
        // Qt emits clicked for the user's action but not for setChecked, so refresh never writes
        // to the binding.
        connect(b, &QAbstractButton::clicked, this, [this, bit = bit](bool on) {
            const std::uint32_t now = mods_.get();
            // With 0x300 held, turning off the 0x100 box leaves 0x200.
            mods_.set(on ? (now | bit) : (now & ~bit));
            refresh();
        });
        row->addWidget(b);
        boxes_.emplace_back(bit, b);
    }
    row->addStretch(1);
    refresh();
}

void ModifierBoxes::refresh() {
    const std::uint32_t now = mods_.get();
    for (auto& [bit, b] : boxes_) b->setChecked((now & bit) != 0);
}

ThemeCheckBox* ModifierBoxes::box(std::uint32_t bit) const {
    for (const auto& [b, box] : boxes_)
        if (b == bit) return box;
    return nullptr;
}

const ModifierBoxes::Items& ModifierPicker::items() {
    static const Items list{{0x1000, "⌃ control"}, {0x800, "⌥ option"}, {0x200, "⇧ shift"}, {0x100, "⌘ command"}};
    return list;
}

ModifierPicker::ModifierPicker(Binding<std::uint32_t> mods, QWidget* parent)
    : ModifierBoxes(items(), 8, std::move(mods), parent) {}

const ModifierBoxes::Items& WindowModsPicker::items() {
    static const Items list{{0x1000, "⌃ control"}, {0x200, "⇧ shift"}, {0x100, "⌘ command"}};
    return list;
}

WindowModsPicker::WindowModsPicker(Binding<std::uint32_t> mods, QWidget* parent)
    : ModifierBoxes(items(), 12, std::move(mods), parent) {}

} // namespace varnok
