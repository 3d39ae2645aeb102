#pragma once
// A key combination as a chip, with the press count beside it when it is not a single press; it keeps
// its natural size.

#include "settings/KeyCombo.h"
#include "settings/LaunchEntry.h"

#include <QWidget>

#include <optional>
#include <string>

namespace varnok {

class KeyChip : public QWidget {
public:
    KeyChip(std::optional<KeyCombo> combo, TapKind tap, QWidget* parent = nullptr);
    void set(std::optional<KeyCombo> combo, TapKind tap);
    void setOpacity(double opacity);
    // What the chip and the tap label read ("未設定", "⇧⌘ A"; "" or "2回押し").
    std::string chipText() const;
    std::string tapText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<KeyCombo> combo_;
    TapKind tap_;
    double opacity_ = 1;
};

} // namespace varnok
