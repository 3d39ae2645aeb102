#pragma once
// Numbers from outside: a double becomes an integer only when it is finite, whole and in range,
// since casting any other double to an integer is undefined.

#include <cmath>
#include <concepts>
#include <limits>
#include <optional>

namespace varnok {

template <std::integral T>
std::optional<T> exactInteger(double d) {
    if (!std::isfinite(d) || std::trunc(d) != d) return std::nullopt;
    // 2^digits is exact in a double; T holds [-2^digits, 2^digits) when signed, [0, 2^digits) when not.
    const double limit = std::ldexp(1.0, std::numeric_limits<T>::digits);
    const double lowest = std::numeric_limits<T>::is_signed ? -limit : 0.0;
    if (d < lowest || d >= limit) return std::nullopt;
    return static_cast<T>(d);
}

// The whole part of d, when that fits T.
template <std::integral T>
std::optional<T> truncatedInteger(double d) {
    if (!std::isfinite(d)) return std::nullopt;
    return exactInteger<T>(std::trunc(d));
}

} // namespace varnok
