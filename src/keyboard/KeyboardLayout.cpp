/*
 * Sorts the system's numeric keyboard type into a layout family by looking it up in three fixed
 * lists, and answers the JIS question from that result.
 */
#include "keyboard/KeyboardLayout.h"

#include "platform/KeyboardLayout.h"

#include <algorithm>
#include <array>

namespace varnok {

namespace {

// The system's keyboard types by family; a type in none of them is unknown.
constexpr std::array<int, 11> kJIS{17, 21, 30, 33, 36, 42, 197, 200, 201, 206, 207};
constexpr std::array<int, 15> kISO{7, 8, 9, 11, 13, 16, 20, 29, 32, 35, 41, 196, 199, 203, 205};
constexpr std::array<int, 18> kANSI{1, 2, 3, 4, 5, 6, 10, 12, 15, 24, 28, 31, 34, 40, 195, 198, 202, 204};

template <std::size_t N>
bool contains(const std::array<int, N>& types, int type) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

} // namespace

PhysicalLayout KeyboardLayout::layoutType(int keyboardType) {
    // The lists share no number, so the order of the tests cannot change an answer: 42 gives jis,
    // 41 iso, 40 ansi, and 14, which is in no list, gives unknown.
    if (contains(kJIS, keyboardType)) return PhysicalLayout::jis;
    if (contains(kISO, keyboardType)) return PhysicalLayout::iso;
    if (contains(kANSI, keyboardType)) return PhysicalLayout::ansi;
    return PhysicalLayout::unknown;
}

bool KeyboardLayout::detectedIsJIS(platform::KeyboardLayout& system) {
    return layoutType(system.keyboardType()) == PhysicalLayout::jis;
}

} // namespace varnok
