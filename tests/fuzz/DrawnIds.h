#pragma once
// Ids drawn for values read without one differ between two readings: the second reading takes the
// first's, so that the two can be compared.

#include "macro/Macro.h"

#include <vector>

namespace varnok::fuzz {

inline void sameDrawnIds(const std::vector<MacroStep>& a, std::vector<MacroStep>& b) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        b[i].id = a[i].id;
        sameDrawnIds(a[i].then, b[i].then);
        sameDrawnIds(a[i].otherwise, b[i].otherwise);
    }
}

inline void sameDrawnIds(const Macro& a, Macro& b) {
    b.id = a.id;
    sameDrawnIds(a.steps, b.steps);
    for (std::size_t t = 0; t < a.triggers.size() && t < b.triggers.size(); ++t) b.triggers[t].id = a.triggers[t].id;
}

} // namespace varnok::fuzz
