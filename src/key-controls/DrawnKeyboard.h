#pragma once
// The parts of a drawn keyboard that the launcher's map and the rules' keyboard share: the table the
// preferences and the system ask for and the board that places each key of the table (its modifier
// and Touch ID keys are KeyboardCaps').

#include "app/PaneServices.h"
#include "key-controls/BoardSizing.h"
#include "key-controls/KeyCapPaint.h"
#include "keyboard/KeyboardTables.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QBoxLayout;
class QScrollArea;
class QWidget;

namespace varnok {

// The drawn table and its Return key's shape, as the preferences and the system say.
const std::vector<KeyRow>& drawnRows(const PaneServices& services);
bool drawsLReturn(const PaneServices& services);

// One key of a table as a board places it: what its view needs.
struct BoardKey {
    std::uint32_t code = 0;
    std::string label;                   // empty for the arrows
    std::optional<std::string> icon;
    bool compact = false;                // the function row and the half-height arrows
    std::optional<KeyCapPaint::LShape> lShape;
    bool half = false;                   // one of the two stacked arrows
};

// Places the table's keys on the board from its top left, rows and keys gap apart, each row's keys
// rowUnit[r] points a unit wide: the views of keys that hold something come from makeKey, modifier
// keys are lit when they are in mods. The L-shaped Return key reaches into the row below. Returns
// the height used.
double layOutBoard(QWidget* board, const std::vector<KeyRow>& table, const std::vector<double>& rowUnit,
                   const std::function<double(std::size_t row)>& rowHeight, double gap, bool lReturn, std::uint32_t mods,
                   const std::function<QWidget*(const BoardKey& key)>& makeKey);

// The width a drawn keyboard in a scrolling column sizes from: the whole view's, as if the scroll
// bar took no room. The bar stands in the column's right padding, which gives up what the bar takes
// (only a bar wider than the padding narrows the board).
double boardWidthOffered(const QWidget& view, const QScrollArea& scroll, QBoxLayout& column, double padding);

} // namespace varnok
