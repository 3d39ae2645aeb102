#pragma once
// The platform's virtual key codes, named once, and the short key names that scripts, compact rules
// and transcripts use ("caps", "lshift", "kp1", "f18", or "#N" for a code without a name).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace varnok::KeyCode {

inline constexpr std::int64_t a = 0, s = 1, d = 2, f = 3, h = 4, g = 5, z = 6, x = 7, c = 8, v = 9,
                              section = 10, b = 11, q = 12, w = 13, e = 14, r = 15, y = 16, t = 17;
inline constexpr std::int64_t digit1 = 18, digit2 = 19, digit3 = 20, digit4 = 21, digit6 = 22, digit5 = 23,
                              equal = 24, digit9 = 25, digit7 = 26, minus = 27, digit8 = 28, digit0 = 29;
inline constexpr std::int64_t rightBracket = 30, o = 31, u = 32, leftBracket = 33, i = 34, p = 35,
                              returnKey = 36, l = 37, j = 38, quote = 39, k = 40, semicolon = 41,
                              backslash = 42, comma = 43, slash = 44, n = 45, m = 46, period = 47;
inline constexpr std::int64_t tab = 48, space = 49, grave = 50, deleteKey = 51, escape = 53;
inline constexpr std::int64_t rightCommand = 54, leftCommand = 55, leftShift = 56, capsLock = 57,
                              leftOption = 58, leftControl = 59, rightShift = 60, rightOption = 61,
                              rightControl = 62, function = 63;
inline constexpr std::int64_t keypadDecimal = 65, keypadMultiply = 67, keypadPlus = 69, keypadClear = 71,
                              keypadDivide = 75, keypadEnter = 76, keypadMinus = 78, keypadEquals = 81,
                              keypad0 = 82, keypad1 = 83, keypad2 = 84, keypad3 = 85, keypad4 = 86,
                              keypad5 = 87, keypad6 = 88, keypad7 = 89, keypad8 = 91, keypad9 = 92,
                              keypadComma = 95;
inline constexpr std::int64_t f1 = 122, f2 = 120, f3 = 99, f4 = 118, f5 = 96, f6 = 97, f7 = 98, f8 = 100,
                              f9 = 101, f10 = 109, f11 = 103, f12 = 111, f13 = 105, f14 = 107, f15 = 113,
                              f16 = 106, f17 = 64, f18 = 79, f19 = 80, f20 = 90;
inline constexpr std::int64_t jisYen = 93, jisUnderscore = 94, eisu = 102, kana = 104;
inline constexpr std::int64_t help = 114, home = 115, pageUp = 116, forwardDelete = 117, end = 119,
                              pageDown = 121, leftArrow = 123, rightArrow = 124, downArrow = 125,
                              upArrow = 126;
// The globe key of newer keyboards, which also counts as fn.
inline constexpr std::int64_t globe = 179;

// F1 to F20, in order.
inline constexpr std::array<std::int64_t, 20> fKeys{f1,  f2,  f3,  f4,  f5,  f6,  f7,  f8,  f9,  f10,
                                                    f11, f12, f13, f14, f15, f16, f17, f18, f19, f20};
// The keys whose events the platform always marks with the fn flag: the arrows, the navigation keys
// and the F-keys.
inline constexpr std::array<std::int64_t, 30> alwaysFn{
    leftArrow, rightArrow, downArrow, upArrow, home, end, pageUp, pageDown, forwardDelete, help,
    f1,        f2,         f3,        f4,      f5,   f6,  f7,     f8,       f9,            f10,
    f11,       f12,        f13,       f14,     f15,  f16, f17,    f18,      f19,           f20};

constexpr bool isFKey(std::int64_t code) {
    for (auto k : fKeys)
        if (k == code) return true;
    return false;
}
namespace detail {
// Asked for every key event: a table beats a search.
inline constexpr std::array<bool, 256> carriesFnTable = [] {
    std::array<bool, 256> table{};
    for (auto k : alwaysFn) table[static_cast<std::size_t>(k)] = true;
    return table;
}();
} // namespace detail
constexpr bool carriesFn(std::int64_t code) {
    return code >= 0 && code < 256 && detail::carriesFnTable[static_cast<std::size_t>(code)];
}

struct Named {
    std::string_view name;
    std::int64_t code;
};
// Every short key name, one per code.
std::span<const Named> names();
// A short name or "#N"; none for an unknown name.
std::optional<std::int64_t> forName(std::string_view name);
// The short name, or "#N" for a code without one.
std::string name(std::int64_t code);

} // namespace varnok::KeyCode
