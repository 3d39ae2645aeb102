#pragma once
// The launcher's entries on a drawn keyboard, one modifier combination at a time: a click on a key
// edits its first entry or starts a new one on that key; a right click offers each entry's menu.
// Entries whose key is not drawn are listed under the picture. The modifier, Touch ID and Return key
// views serve the rules' keyboard too.

#include "base/Subscription.h"
#include "keyboard/KeyboardLayout.h"
#include "launcher/views/KeyCapPaint.h"
#include "launcher/views/LauncherServices.h"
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

class ThemeLabel;

// Every row ends at the same right edge, unit × maxUnits + (maxUnits − 1) × gap from the left.
struct MapSizing {
    static constexpr double gap = 6, nameUnit = 62, padding = 20;
    double unit = 30;
    double maxUnits = 15;
    bool showNames = false;
    double keyHeight = 50;
    std::vector<double> rowUnit;
    static MapSizing compute(double offeredWidth, const std::vector<KeyRow>& rows);
    double rowHeight(std::size_t row) const { return row == 0 ? 46 : keyHeight; }
};

class TouchIDCap : public QWidget {
public:
    explicit TouchIDCap(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class ModifierCap : public QWidget {
public:
    ModifierCap(KeySpec spec, bool on, QWidget* parent = nullptr);
    // "⌃", "⇧", "⌥", "⌘", or empty for fn and caps.
    static std::string symbol(const std::string& label);
    bool on() const { return on_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KeySpec spec_;
    bool on_;
};

class KeyCap : public QAbstractButton {
public:
    using LShape = KeyCapPaint::LShape;
    KeyCap(const LauncherServices& services, KeyCombo combo, std::optional<std::string> label,
           std::optional<std::string> labelIcon, bool compact, bool showName, std::optional<LShape> lShape,
           QWidget* parent = nullptr);

    const KeyCombo& combo() const { return combo_; }
    // The entries on this key, single presses first, in the model's order within each kind.
    std::vector<LaunchEntry> entries() const;
    // Its help and accessibility text.
    std::string help() const;
    QPainterPath outline() const;
    bool hovering() const { return hovering_; }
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

    LauncherServices s_;
    KeyCombo combo_;
    std::optional<std::string> label_;
    std::optional<std::string> labelIcon_;
    bool compact_;
    bool showName_;
    std::optional<LShape> lShape_;
    bool hovering_ = false;
};

// The drawn table and its Return key's shape, as the preferences and the system say.
const std::vector<KeyRow>& drawnRows(const LauncherServices& services);
bool drawsLReturn(const LauncherServices& services);

// One key of a table as a board places it: what its view needs.
struct BoardKey {
    std::uint32_t code = 0;
    std::string label;                   // empty for the arrows
    std::optional<std::string> icon;
    bool compact = false;                // the function row and the half-height arrows
    std::optional<KeyCap::LShape> lShape;
    bool half = false;                   // one of the two stacked arrows
};

// Places the table's keys on the board from its top left, rows and keys gap apart, each row's keys
// rowUnit[r] points a unit wide: the views of keys that hold something come from makeKey, modifier
// keys are lit when they are in mods. The L-shaped Return key reaches into the row below. Returns
// the height used.
double layOutBoard(QWidget* board, const std::vector<KeyRow>& table, const std::vector<double>& rowUnit,
                   const std::function<double(std::size_t row)>& rowHeight, double gap, bool lReturn, std::uint32_t mods,
                   const std::function<QWidget*(const BoardKey& key)>& makeKey);

class KeyboardMap : public QWidget {
public:
    explicit KeyboardMap(const LauncherServices& services, QWidget* parent = nullptr);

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

    LauncherServices s_;
    QScrollArea* scroll_;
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
