#pragma once
// The rules keyboard's sizing, apart from its widgets so that it can be checked alone.

#include "key-controls/BoardSizing.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace varnok {

// From the width offered: every row ends at the same right edge; a key unit between 30 points and
// whatever fits, caps 64 to 80 points high (the function row 46), short texts from 36 points on.
struct RuleMapSizing : BoardSizing {
    double capHeight = 64;
    bool showText = false;
    static RuleMapSizing compute(double offeredWidth, const std::vector<KeyRow>& rows) {
        RuleMapSizing s;
        static_cast<BoardSizing&>(s) = fit(offeredWidth, rows);
        s.capHeight = std::max(std::min(s.unit * 1.5, 80.0), 64.0);
        s.showText = s.unit >= 36;
        return s;
    }
    double rowHeight(std::size_t row) const { return row == 0 ? 46 : capHeight; }
};

} // namespace varnok
