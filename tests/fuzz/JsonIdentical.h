#pragma once
// Two documents equal type for type and bit for bit: the library's own == calls an unsigned 1 and
// a signed 1 equal, and NaN unequal to itself.

#include "base/Json.h"

#include <cstring>

namespace varnok::testing {

inline bool identical(const Json& a, const Json& b) {
    if (a.type() != b.type()) return false;
    switch (a.type()) {
    case Json::value_t::object:
        if (a.size() != b.size()) return false;
        for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
            if (i.key() != j.key() || !identical(*i, *j)) return false;
        return true;
    case Json::value_t::array:
        if (a.size() != b.size()) return false;
        for (std::size_t k = 0; k < a.size(); ++k)
            if (!identical(a[k], b[k])) return false;
        return true;
    case Json::value_t::number_float: {
        const double x = a.get<double>();
        const double y = b.get<double>();
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    default: return a == b;
    }
}

} // namespace varnok::testing
