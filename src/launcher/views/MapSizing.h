#pragma once
// The launcher map's sizing, apart from its widgets so that it can be checked alone.

#include "key-controls/BoardSizing.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace varnok {

// The board's sizing, with the entries' names shown from a unit of 62 points on.
struct MapSizing : BoardSizing {
    static constexpr double nameUnit = 62;
    bool showNames = false;
    double keyHeight = 50;
    static MapSizing compute(double offered, const std::vector<KeyRow>& rows) {
        MapSizing s;
        static_cast<BoardSizing&>(s) = fit(offered, rows);
        s.showNames = nameUnit <= s.unit;
        s.keyHeight = s.showNames ? 78 : std::max(s.unit * 1.05, 50.0);
        return s;
    }
    double rowHeight(std::size_t row) const { return row == 0 ? 46 : keyHeight; }
};

} // namespace varnok
