/*
 * Translates a key code to the text it types, from fixed tables and overrides for single keys.
 * translate asks its sources in order: the availability switch, the overrides, the current
 * layout's own table, then the keys both layouts share. setLayout picks the table and resets the
 * keyboard type with it, so a type set by setKeyboardType lasts only until the next setLayout.
 */
#include "platform/virtual/VirtualKeyboardLayout.h"

#include <array>
#include <string_view>
#include <utility>

namespace varnok::platform {

namespace {

using Entry = std::pair<std::uint16_t, std::string_view>;

// Keys that type the same on both layouts.
constexpr std::array kCommon = {
    Entry{0x00, "a"}, Entry{0x01, "s"}, Entry{0x02, "d"}, Entry{0x03, "f"}, Entry{0x04, "h"},
    Entry{0x05, "g"}, Entry{0x06, "z"}, Entry{0x07, "x"}, Entry{0x08, "c"}, Entry{0x09, "v"},
    Entry{0x0B, "b"}, Entry{0x0C, "q"}, Entry{0x0D, "w"}, Entry{0x0E, "e"}, Entry{0x0F, "r"},
    Entry{0x10, "y"}, Entry{0x11, "t"}, Entry{0x12, "1"}, Entry{0x13, "2"}, Entry{0x14, "3"},
    Entry{0x15, "4"}, Entry{0x16, "6"}, Entry{0x17, "5"}, Entry{0x19, "9"}, Entry{0x1A, "7"},
    Entry{0x1B, "-"}, Entry{0x1C, "8"}, Entry{0x1D, "0"}, Entry{0x1F, "o"}, Entry{0x20, "u"},
    Entry{0x22, "i"}, Entry{0x23, "p"}, Entry{0x24, "\r"}, Entry{0x25, "l"}, Entry{0x26, "j"},
    Entry{0x28, "k"}, Entry{0x29, ";"}, Entry{0x2B, ","}, Entry{0x2C, "/"}, Entry{0x2D, "n"},
    Entry{0x2E, "m"}, Entry{0x2F, "."}, Entry{0x30, "\t"}, Entry{0x31, " "}, Entry{0x33, "\b"},
    Entry{0x35, "\x1b"},
    // Keypad.
    Entry{0x41, "."}, Entry{0x43, "*"}, Entry{0x45, "+"}, Entry{0x4B, "/"}, Entry{0x4C, "\x03"},
    Entry{0x4E, "-"}, Entry{0x51, "="}, Entry{0x52, "0"}, Entry{0x53, "1"}, Entry{0x54, "2"},
    Entry{0x55, "3"}, Entry{0x56, "4"}, Entry{0x57, "5"}, Entry{0x58, "6"}, Entry{0x59, "7"},
    Entry{0x5B, "8"}, Entry{0x5C, "9"},
};

// Codes 0x0A and 0x32 appear in this table alone, so they translate to nothing on the JIS layout.
constexpr std::array kUS = {
    Entry{0x0A, "§"}, Entry{0x18, "="}, Entry{0x1E, "]"}, Entry{0x21, "["},
    Entry{0x27, "'"}, Entry{0x2A, "\\"}, Entry{0x32, "`"},
};

// The JIS keyboard: ^ beside 0, ¥ beside it, @ and [ beside P, : and ] beside ;, _ beside /,
// and the keypad comma.
constexpr std::array kJIS = {
    Entry{0x18, "^"}, Entry{0x1E, "["}, Entry{0x21, "@"}, Entry{0x27, ":"},
    Entry{0x2A, "]"}, Entry{0x5D, "¥"}, Entry{0x5E, "_"}, Entry{0x5F, ","},
};

// The table size is a template parameter so that one search serves tables of different lengths.
template <std::size_t N>
std::optional<std::string> lookup(const std::array<Entry, N>& table, std::uint16_t code) {
    for (const auto& [c, text] : table)
        if (c == code) return std::string(text);
    return std::nullopt;
}

} // namespace

void VirtualKeyboardLayout::setLayout(Layout layout) {
    layout_ = layout;
    keyboardType_ = layout == Layout::jis ? 42 : 40;
}

std::optional<std::string> VirtualKeyboardLayout::translate(std::uint16_t keyCode) {
    if (!available_) return std::nullopt;
    if (auto it = overrides_.find(keyCode); it != overrides_.end()) {
        // An empty override ends the search here instead of falling back to the tables.
        if (it->second.empty()) return std::nullopt;
        return it->second;
    }
    // Code 0x5D gives ¥ on JIS; on the U.S. layout neither table has it, so the result is nullopt.
    auto own = layout_ == Layout::jis ? lookup(kJIS, keyCode) : lookup(kUS, keyCode);
    if (own) return own;
    return lookup(kCommon, keyCode);
}

} // namespace varnok::platform
