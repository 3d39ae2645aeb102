#pragma once
// The drawn keyboards' key tables (US and JIS) and the choice between them. Nothing about the choice
// is cached: each read asks the setting and the system again, so a keyboard plugged in later counts
// at the next drawing.

#include "keyboard/FeatureSwitch.h"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace varnok {

namespace platform { class KeyboardLayout; }

// The physical layout family of a keyboard as the system reports its type.
enum class PhysicalLayout { ansi, iso, jis, unknown };

// One key of a drawn keyboard; widths are in key units (one letter key).
struct KeySpec {
    struct Kind {
        enum class Case { assignable, modifier, stacked, touchID, returnTail };
        Case is = Case::assignable;
        // assignable: the key code; modifier: KeyCombo modifier bits (0 for Caps Lock); stacked: the
        // upper key code.
        std::uint32_t code = 0;
        std::uint32_t lower = 0;   // stacked: the lower key code
        static Kind assignable(std::uint32_t code) { return {Case::assignable, code, 0}; }
        static Kind modifier(std::uint32_t bits) { return {Case::modifier, bits, 0}; }
        static Kind stacked(std::uint32_t upper, std::uint32_t lower) { return {Case::stacked, upper, lower}; }
        static Kind touchID() { return {Case::touchID, 0, 0}; }
        static Kind returnTail() { return {Case::returnTail, 0, 0}; }
        bool operator==(const Kind&) const = default;
    };
    Kind kind;
    std::string label;
    std::optional<std::string> icon;
    double width = 1;
    bool operator==(const KeySpec&) const = default;
};

using KeyRow = std::vector<KeySpec>;

struct KeyboardLayout {
    // The physical layout of a system keyboard type (ANSI 40, ISO 41, JIS 42 and the older types of
    // the same three families).
    static PhysicalLayout layoutType(int keyboardType);
    // Whether the keyboard the system reports is a JIS keyboard; any other answer counts as not JIS.
    static bool detectedIsJIS(platform::KeyboardLayout& system);

    // Six rows each, the function row first; built once.
    static const std::vector<KeyRow>& usRows();
    static const std::vector<KeyRow>& jisRows();
    static constexpr std::array<double, 6> rowHeights{46, 78, 78, 78, 78, 78};

    static bool isJIS(KeyboardKind kind, platform::KeyboardLayout& system);
    static bool returnIsL(KeyboardKind kind, platform::KeyboardLayout& system) { return isJIS(kind, system); }
    static const std::vector<KeyRow>& rows(KeyboardKind kind, platform::KeyboardLayout& system);
    static double units(const KeyRow& row);
    // Every code a table draws as a key that can hold something (assignable and both stacked codes).
    static std::set<std::uint32_t> all(const std::vector<KeyRow>& rows);
    static std::set<std::uint32_t> all(KeyboardKind kind, platform::KeyboardLayout& system) {
        return all(rows(kind, system));
    }
};

} // namespace varnok
