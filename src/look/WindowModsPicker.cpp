#include "look/WindowModsPicker.h"

#include "look/ThemeCheckBox.h"
#include "look/UIType.h"

#include <QHBoxLayout>

namespace varnok {

const std::vector<std::pair<std::uint32_t, std::string>>& WindowModsPicker::items() {
    static const std::vector<std::pair<std::uint32_t, std::string>> list{
        {0x1000, "⌃ control"}, {0x200, "⇧ shift"}, {0x100, "⌘ command"}};
    return list;
}

WindowModsPicker::WindowModsPicker(Binding<std::uint32_t> mods, QWidget* parent) : QWidget(parent), mods_(std::move(mods)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    for (const auto& [bit, label] : items()) {
        auto* b = new ThemeCheckBox(label, this);
        b->setFont(UIType::body());
        b->setObjectName(QString::number(bit, 16));
        connect(b, &QAbstractButton::clicked, this, [this, bit = bit](bool on) {
            const std::uint32_t now = mods_.get();
            mods_.set(on ? (now | bit) : (now & ~bit));
            refresh();
        });
        row->addWidget(b);
        boxes_.emplace_back(bit, b);
    }
    row->addStretch(1);
    refresh();
}

void WindowModsPicker::refresh() {
    const std::uint32_t now = mods_.get();
    for (auto& [bit, b] : boxes_) b->setChecked((now & bit) != 0);
}

ThemeCheckBox* WindowModsPicker::box(std::uint32_t bit) const {
    for (const auto& [b, box] : boxes_)
        if (b == bit) return box;
    return nullptr;
}

} // namespace varnok
