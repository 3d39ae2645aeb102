#pragma once
// The launcher's entries on a drawn keyboard, one modifier combination at a time: a click on a key
// edits its first entry or starts a new one on that key; a right click offers each entry's menu.
// Entries whose key is not drawn are listed under the picture.

#include "app/PaneServices.h"
#include "base/Subscription.h"
#include "key-controls/DrawnKeyboard.h"
#include "keyboard/KeyboardTables.h"
#include "launcher/views/MapSizing.h"
#include "look/ModifierComboPicker.h"
#include "settings/KeyCombo.h"
#include "settings/LaunchEntry.h"

#include <QAbstractButton>
#include <QPainterPath>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QScrollArea;
class QVBoxLayout;
class QHBoxLayout;

namespace varnok {

class ModifierCap;
class ThemeLabel;

class KeyCap : public QAbstractButton {
public:
    using LShape = KeyCapPaint::LShape;
    KeyCap(const PaneServices& services, KeyCombo combo, std::optional<std::string> label,
           std::optional<std::string> labelIcon, bool compact, bool showName, std::optional<LShape> lShape,
           QWidget* parent = nullptr);

    const KeyCombo& combo() const { return combo_; }
    // The entries on this key, single presses first, in the model's order within each kind.
    std::vector<LaunchEntry> entries() const;
    // Its help and accessibility text.
    std::string help() const;
    QPainterPath outline() const;
    bool hovering() const { return hovering_; }
    bool showsName() const { return showName_; }
    void fillMenu(class QMenu& menu) const;
    // "1回: Safari".
    static std::string entryText(const LaunchEntry& entry);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void open();

    PaneServices s_;
    KeyCombo combo_;
    std::optional<std::string> label_;
    std::optional<std::string> labelIcon_;
    bool compact_;
    bool showName_;
    std::optional<LShape> lShape_;
    bool hovering_ = false;
};

class KeyboardMap : public QWidget {
public:
    explicit KeyboardMap(const PaneServices& services, QWidget* parent = nullptr);

    const MapSizing& sizing() const { return sizing_; }
    // The drawn table.
    const std::vector<KeyRow>& rows() const;
    // The entries of the shown combination whose key is not drawn, in the model's order.
    std::vector<LaunchEntry> offMap() const;
    // The key views now drawn (the stacked arrows' two halves each count).
    std::vector<KeyCap*> keyCaps() const;
    KeyCap* keyCap(std::uint32_t code) const;
    std::vector<ModifierCap*> modifierCaps() const;
    ModifierComboPicker* picker() const { return picker_; }
    // The off-map section's buttons; none when hidden.
    std::vector<QAbstractButton*> offMapButtons() const { return offButtons_; }
    bool showsOffMap() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    ModifierComboPicker::Counts counts() const;

    PaneServices s_;
    QScrollArea* scroll_;
    QVBoxLayout* column_ = nullptr;
    QWidget* board_;
    QWidget* block_;
    ModifierComboPicker* picker_;
    QWidget* offSection_;
    QHBoxLayout* offRow_;
    std::vector<QAbstractButton*> offButtons_;
    MapSizing sizing_;
    double width_ = 0;
    std::vector<Subscription> watches_;
};

} // namespace varnok
