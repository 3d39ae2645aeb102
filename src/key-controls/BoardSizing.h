#pragma once
// How a drawn keyboard sizes its keys from the width it is offered: plain arithmetic, so that the
// sizing of each board can be checked without a widget.

#include "keyboard/KeyboardTables.h"

#include <algorithm>
#include <vector>

namespace varnok {

// Every row ends at the same right edge, total() from the left: a key unit that fills the width
// offered, never below 30 points, and each row's own unit so that its keys and gaps reach that edge.
struct BoardSizing {
    static constexpr double gap = 6, padding = 20;
    double unit = 30;
    double maxUnits = 15;
    std::vector<double> rowUnit;
    double total() const { return unit * maxUnits + (maxUnits - 1) * gap; }
    static BoardSizing fit(double offeredWidth, const std::vector<KeyRow>& rows) {
        BoardSizing s;
        s.maxUnits = 0;
        for (const KeyRow& r : rows) s.maxUnits = std::max(s.maxUnits, KeyboardLayout::units(r));
        if (rows.empty()) s.maxUnits = 15;
        const double w = offeredWidth - 2 * padding;
        s.unit = std::max((w - (s.maxUnits - 1) * gap) / s.maxUnits, 30.0);
        const double total = s.total();
        for (const KeyRow& r : rows) {
            const double units = KeyboardLayout::units(r);
            s.rowUnit.push_back(units > 0 ? (total - (double(r.size()) - 1) * gap) / units : s.unit);
        }
        return s;
    }
};

} // namespace varnok
