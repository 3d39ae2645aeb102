/*
 * Chooses the key table for a drawn keyboard and places widgets for its keys on a board, row by
 * row from the top and key by key from the left. layOutBoard takes the table with a unit per row,
 * such as BoardSizing::fit works out, and returns the height used. Keys that can be assigned come
 * from the caller's makeKey, while modifier and Touch ID caps are made here.
 */
#include "key-controls/DrawnKeyboard.h"

#include "app/Prefs.h"
#include "base/L10n.h"
#include "key-controls/KeyboardCaps.h"
#include "look/MIcon.h"
#include "look/Theme.h"
#include "look/UIType.h"
#include "platform/Platform.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QScrollArea>
#include <QScrollBar>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace varnok {

using Case = KeySpec::Kind::Case;

// --- key cap

const std::vector<KeyRow>& drawnRows(const PaneServices& s) {
    // Without a system layout the preference alone decides, and anything but JIS gets the US rows;
    // drawsLReturn falls back the same way, so table and Return shape agree.
    if (!s.platform.keyboardLayout)
        return s.prefs.keyboardKind.get() == KeyboardKind::jis ? KeyboardLayout::jisRows() : KeyboardLayout::usRows();
    return KeyboardLayout::rows(s.prefs.keyboardKind.get(), *s.platform.keyboardLayout);
}

bool drawsLReturn(const PaneServices& s) {
    return s.platform.keyboardLayout ? KeyboardLayout::returnIsL(s.prefs.keyboardKind.get(), *s.platform.keyboardLayout)
                                     : s.prefs.keyboardKind.get() == KeyboardKind::jis;
}

// rowUnit needs an entry for each row, as it is read unchecked, and makeKey must return children
// of board, since geometry is set in its coordinates.
double layOutBoard(QWidget* board, const std::vector<KeyRow>& table, const std::vector<double>& rowUnit,
                   const std::function<double(std::size_t row)>& rowHeight, double gap, bool lReturn, std::uint32_t mods,
                   const std::function<QWidget*(const BoardKey& key)>& makeKey) {
    double y = 0;
    std::vector<QWidget*> raised;
    for (std::size_t r = 0; r < table.size(); ++r) {
        const KeyRow& row = table[r];
        const double h = rowHeight(r);
        const double ru = rowUnit[r];
        double x = 0;
        for (const KeySpec& k : row) {
            const double w = k.width * ru;
            const QRectF slot(x, y, w, h);
            switch (k.kind.is) {
            case Case::assignable: {
                BoardKey key{k.kind.code, k.label, k.icon, r == 0, std::nullopt, false};
                double capH = h;
                // The cap spans this row, the gap and the row below, taken to be equally high: h
                // 40 and gap 6 give 86. The notch is what the next row's last key leaves free: 60
                // wide above a tail of 42 gives 18.
                if (k.kind.code == 36 && lReturn && r + 1 < table.size()) {
                    const KeyRow& next = table[r + 1];
                    const double tail = next.empty() ? 1 : next.back().width;
                    key.lShape = KeyCapPaint::LShape{h, std::max(0.0, w - rowUnit[r + 1] * tail)};
                    capH = 2 * h + gap;
                }
                QWidget* cap = makeKey(key);
                cap->setGeometry(QRect(int(std::round(slot.x())), int(std::round(slot.y())), int(std::round(w)),
                                       int(std::round(capH))));
                if (key.lShape) raised.push_back(cap);
                break;
            }
            case Case::modifier: {
                auto* cap = new ModifierCap(k, k.kind.code != 0 && (k.kind.code & mods) != 0, board);
                cap->setGeometry(slot.toRect());
                break;
            }
            case Case::stacked: {
                const double half = (h - 3) / 2;
                QWidget* up = makeKey({k.kind.code, std::string(), std::string("arrow_upward"), true, std::nullopt, true});
                QWidget* down = makeKey({k.kind.lower, std::string(), std::string("arrow_downward"), true, std::nullopt, true});
                up->setGeometry(QRectF(slot.x(), slot.y(), w, half).toRect());
                down->setGeometry(QRectF(slot.x(), slot.y() + half + 3, w, half).toRect());
                break;
            }
            case Case::touchID: {
                auto* cap = new TouchIDCap(board);
                cap->setGeometry(slot.toRect());
                break;
            }
            // No widget is made, but x still moves past the slot the L-shaped Return reaches into.
            case Case::returnTail: break;
            }
            x += w + gap;
        }
        y += h + gap;
    }
    // Later siblings stack higher, so the row below would otherwise cover the lower part of
    // Return.
    for (QWidget* w : raised) w->raise();
    // Children added to a parent that is already visible stay hidden until they are shown.
    for (QObject* child : board->children())
        if (auto* w = qobject_cast<QWidget*>(child)) w->show();
    return std::max(0.0, y - gap);
}

// With padding 20, a bar of 14 leaves a right margin of 6 and the full width; a bar of 26 leaves
// margin 0 and takes 6 off the width.
double boardWidthOffered(const QWidget& view, const QScrollArea& scroll, QBoxLayout& column, double padding) {
    const QScrollBar* bar = scroll.verticalScrollBar();
    const double barWidth =
        scroll.verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff ? 0.0 : double(bar->sizeHint().width());
    const QMargins m = column.contentsMargins();
    const int right = int(std::max(0.0, padding - barWidth));
    if (m.right() != right) column.setContentsMargins(m.left(), m.top(), right, m.bottom());
    return double(view.width()) - std::max(0.0, barWidth - padding);
}

} // namespace varnok
