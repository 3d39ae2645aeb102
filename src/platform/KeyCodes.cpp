/*
 * Translates between short key names and virtual key codes in both directions. One constant table
 * serves both lookups, each a linear scan that stops at the first match, so an entry added there
 * works both ways at once. Codes without an entry travel as "#" and a decimal number.
 */
#include "platform/KeyCodes.h"

#include <charconv>

namespace varnok::KeyCode {

namespace {
// Names and codes must each stay unique, since a later duplicate would never be found. Row order
// carries no other meaning.
constexpr Named kNames[] = {
    {"a", a},         {"s", s},         {"d", d},          {"f", f},          {"h", h},
    {"g", g},         {"z", z},         {"x", x},          {"c", c},          {"v", v},
    {"section", section}, {"b", b},     {"q", q},          {"w", w},          {"e", e},
    {"r", r},         {"y", y},         {"t", t},          {"1", digit1},     {"2", digit2},
    {"3", digit3},    {"4", digit4},    {"6", digit6},     {"5", digit5},     {"=", equal},
    {"9", digit9},    {"7", digit7},    {"-", minus},      {"8", digit8},     {"0", digit0},
    {"]", rightBracket}, {"o", o},      {"u", u},          {"[", leftBracket}, {"i", i},
    {"p", p},         {"return", returnKey}, {"l", l},     {"j", j},          {"'", quote},
    {"k", k},         {";", semicolon}, {"\\", backslash}, {",", comma},      {"/", slash},
    {"n", n},         {"m", m},         {".", period},     {"tab", tab},      {"space", space},
    {"`", grave},     {"delete", deleteKey}, {"esc", escape}, {"rcmd", rightCommand},
    {"lcmd", leftCommand}, {"lshift", leftShift}, {"caps", capsLock}, {"lopt", leftOption},
    {"lctrl", leftControl}, {"rshift", rightShift}, {"ropt", rightOption}, {"rctrl", rightControl},
    {"fn", function}, {"f17", f17},     {"kp.", keypadDecimal}, {"kp*", keypadMultiply},
    {"kp+", keypadPlus}, {"kpclear", keypadClear}, {"kp/", keypadDivide}, {"kpenter", keypadEnter},
    {"kp-", keypadMinus}, {"f18", f18}, {"f19", f19},      {"kp=", keypadEquals}, {"kp0", keypad0},
    {"kp1", keypad1}, {"kp2", keypad2}, {"kp3", keypad3},  {"kp4", keypad4},  {"kp5", keypad5},
    {"kp6", keypad6}, {"kp7", keypad7}, {"f20", f20},      {"kp8", keypad8},  {"kp9", keypad9},
    {"jis¥", jisYen}, {"jis_", jisUnderscore}, {"kp,", keypadComma}, {"f5", f5}, {"f6", f6},
    {"f7", f7},       {"f3", f3},       {"f8", f8},        {"f9", f9},        {"eisu", eisu},
    {"f11", f11},     {"kana", kana},   {"f13", f13},      {"f16", f16},      {"f14", f14},
    {"f10", f10},     {"f12", f12},     {"f15", f15},      {"help", help},    {"home", home},
    {"pgup", pageUp}, {"fdel", forwardDelete}, {"f4", f4}, {"end", end},      {"f2", f2},
    {"pgdn", pageDown}, {"f1", f1},     {"left", leftArrow}, {"right", rightArrow},
    {"down", downArrow}, {"up", upArrow}, {"globe", globe},
};
} // namespace

std::span<const Named> names() { return kNames; }

std::optional<std::int64_t> forName(std::string_view text) {
    // The size check leaves a lone "#" to the table search, which finds nothing. The prefix also
    // keeps codes apart from digit keys: "#1" is code 1 (the s key), while "1" is code 18.
    if (text.size() > 1 && text[0] == '#') {
        std::int64_t v = 0;
        auto [p, ec] = std::from_chars(text.data() + 1, text.data() + text.size(), v);
        // The whole rest must be one number from 0 to 65535, so "#12x", "#-1" and "#65536" all
        // give none.
        if (ec != std::errc() || p != text.data() + text.size() || v < 0 || v > 0xFFFF) return std::nullopt;
        return v;
    }
    // The match is exact and case-sensitive: "esc" is found, "Esc" is not.
    for (const auto& k : kNames)
        if (k.name == text) return k.code;
    return std::nullopt;
}

std::string name(std::int64_t code) {
    for (const auto& k : kNames)
        if (k.code == code) return std::string(k.name);
    // Code 52 has no entry and becomes "#52", which forName turns back into 52.
    return "#" + std::to_string(code);
}

} // namespace varnok::KeyCode
