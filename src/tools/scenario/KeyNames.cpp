#include "tools/scenario/KeyNames.h"

#include "settings/KeyCombo.h"

#include <charconv>
#include <utility>

namespace varnok::scenario {

namespace {
constexpr std::pair<std::string_view, std::int64_t> kNames[] = {
    {"a", 0},       {"s", 1},        {"d", 2},       {"f", 3},        {"h", 4},       {"g", 5},
    {"z", 6},       {"x", 7},        {"c", 8},       {"v", 9},        {"section", 10}, {"b", 11},
    {"q", 12},      {"w", 13},       {"e", 14},      {"r", 15},       {"y", 16},      {"t", 17},
    {"1", 18},      {"2", 19},       {"3", 20},      {"4", 21},       {"6", 22},      {"5", 23},
    {"=", 24},      {"9", 25},       {"7", 26},      {"-", 27},       {"8", 28},      {"0", 29},
    {"]", 30},      {"o", 31},       {"u", 32},      {"[", 33},       {"i", 34},      {"p", 35},
    {"return", 36}, {"l", 37},       {"j", 38},      {"'", 39},       {"k", 40},      {";", 41},
    {"\\", 42},     {",", 43},       {"/", 44},      {"n", 45},       {"m", 46},      {".", 47},
    {"tab", 48},    {"space", 49},   {"`", 50},      {"delete", 51},  {"esc", 53},    {"rcmd", 54},
    {"lcmd", 55},   {"lshift", 56},  {"caps", 57},   {"lopt", 58},    {"lctrl", 59},  {"rshift", 60},
    {"ropt", 61},   {"rctrl", 62},   {"fn", 63},     {"f17", 64},     {"kp.", 65},    {"kp*", 67},
    {"kp+", 69},    {"kpclear", 71}, {"kp/", 75},    {"kpenter", 76}, {"kp-", 78},    {"f18", 79},
    {"f19", 80},    {"kp=", 81},     {"kp0", 82},    {"kp1", 83},     {"kp2", 84},    {"kp3", 85},
    {"kp4", 86},    {"kp5", 87},     {"kp6", 88},    {"kp7", 89},     {"f20", 90},    {"kp8", 91},
    {"kp9", 92},    {"jis¥", 93},    {"jis_", 94},   {"kp,", 95},     {"f5", 96},     {"f6", 97},
    {"f7", 98},     {"f3", 99},      {"f8", 100},    {"f9", 101},     {"eisu", 102},  {"f11", 103},
    {"kana", 104},  {"f13", 105},    {"f16", 106},   {"f14", 107},    {"f10", 109},   {"f12", 111},
    {"f15", 113},   {"help", 114},   {"home", 115},  {"pgup", 116},   {"fdel", 117},  {"f4", 118},
    {"end", 119},   {"f2", 120},     {"pgdn", 121},  {"f1", 122},     {"left", 123},  {"right", 124},
    {"down", 125},  {"up", 126},     {"globe", 179},
};
} // namespace

std::optional<std::int64_t> keyCode(std::string_view name) {
    if (name.size() > 1 && name[0] == '#') {
        std::int64_t v = 0;
        auto [p, ec] = std::from_chars(name.data() + 1, name.data() + name.size(), v);
        if (ec != std::errc() || p != name.data() + name.size() || v < 0 || v > 0xFFFF) return std::nullopt;
        return v;
    }
    for (const auto& [n, c] : kNames)
        if (n == name) return c;
    return std::nullopt;
}

std::string keyName(std::int64_t code) {
    for (const auto& [n, c] : kNames)
        if (c == code) return std::string(n);
    return "#" + std::to_string(code);
}

std::optional<std::uint32_t> comboModifier(std::string_view name) {
    if (name == "ctrl") return KeyCombo::control;
    if (name == "opt") return KeyCombo::option;
    if (name == "shift") return KeyCombo::shift;
    if (name == "cmd") return KeyCombo::command;
    if (name == "fn") return KeyCombo::fn;
    if (name == "hyper") return KeyCombo::hyper;
    return std::nullopt;
}

} // namespace varnok::scenario
