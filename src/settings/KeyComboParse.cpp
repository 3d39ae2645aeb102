/*
 * Turns a shortcut written as text, such as "cmd+shift+a" or "⌘⇧a", into a key code and a set of
 * modifier bits. The text is trimmed and lowercased, modifier symbols at its front are taken off,
 * and the rest is split at "+", where the last piece names the key and the pieces before it name
 * modifiers. Both name tables are built on first use and then shared by later calls. A name found
 * in neither table makes the whole parse give none.
 */
#include "base/Text.h"
#include "settings/KeyCombo.h"

#include <vector>

namespace varnok {

namespace {

std::string_view trimSpacesAndTabs(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The length in bytes of the UTF-8 character at the front, read from its first byte. The text must
// not be empty, since front() needs a byte to read.
std::size_t firstCodePointLength(std::string_view s) {
    const auto c = static_cast<unsigned char>(s.front());
    // "⌘" starts with the byte 0xE2, so it counts 3 bytes. The cap below keeps a character cut off
    // at the end of the text from reaching past it.
    std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    return std::min(n, s.size());
}

} // namespace

const std::map<std::string, std::uint32_t, std::less<>>& KeyCombo::modifierNames() {
    static const std::map<std::string, std::uint32_t, std::less<>> names{
        {"cmd", command},    {"command", command}, {"⌘", command},   {"shift", shift},
        {"⇧", shift},        {"opt", option},      {"option", option}, {"alt", option},
        {"⌥", option},       {"ctrl", control},    {"control", control}, {"⌃", control},
    };
    return names;
}

const std::map<std::string, std::uint32_t, std::less<>>& KeyCombo::keyNames() {
    static const std::map<std::string, std::uint32_t, std::less<>> names = [] {
        std::map<std::string, std::uint32_t, std::less<>> n{
            {"a", 0},   {"b", 11},  {"c", 8},   {"d", 2},   {"e", 14},  {"f", 3},   {"g", 5},
            {"h", 4},   {"i", 34},  {"j", 38},  {"k", 40},  {"l", 37},  {"m", 46},  {"n", 45},
            {"o", 31},  {"p", 35},  {"q", 12},  {"r", 15},  {"s", 1},   {"t", 17},  {"u", 32},
            {"v", 9},   {"w", 13},  {"x", 7},   {"y", 16},  {"z", 6},   {"0", 29},  {"1", 18},
            {"2", 19},  {"3", 20},  {"4", 21},  {"5", 23},  {"6", 22},  {"7", 26},  {"8", 28},
            {"9", 25},  {"-", 27},  {"=", 24},  {"[", 33},  {"]", 30},  {";", 41},  {"'", 39},
            {",", 43},  {".", 47},  {"/", 44},  {"\\", 42}, {"`", 50},  {"return", 36},
            {"enter", 76}, {"tab", 48}, {"space", 49}, {"delete", 51}, {"forwarddelete", 117},
            {"escape", 53}, {"esc", 53}, {"left", 123}, {"right", 124}, {"up", 126}, {"down", 125},
            {"home", 115}, {"end", 119}, {"pageup", 116}, {"pagedown", 121}, {"kana", 104},
            {"eisu", 102},
        };
        // Position i holds the code of F(i+1): f[0] = 122 becomes "f1" and f[11] = 111 becomes
        // "f12".
        const std::uint32_t f[12] = {122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111};
        for (int i = 0; i < 12; ++i) n.emplace("f" + std::to_string(i + 1), f[i]);
        return n;
    }();
    return names;
}

std::optional<KeyCombo> KeyCombo::parse(std::string_view input) {
    // The tables hold lower-case names, so "Cmd+A" reads like "cmd+a" and the capital adds no
    // shift. The views below point into this string, which must outlive them.
    const std::string lowered = toLowerFull(trimSpacesAndTabs(input));
    std::string_view text = lowered;
    const auto& mods = modifierNames();
    std::uint32_t bits = 0;

    // Symbols directly in front of the key; a lone symbol stays as the key part.
    while (!text.empty()) {
        const std::size_t n = firstCodePointLength(text);
        auto it = mods.find(text.substr(0, n));
        // "⌘⇧a" loses "⌘" and "⇧" here and stops at "a", which names no modifier. The word "cmd"
        // is untouched, because only its "c" is looked up.
        if (it == mods.end() || text.size() < 2 || n >= text.size()) break;
        bits |= it->second;
        text.remove_prefix(n);
    }

    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t plus = text.find('+', start);
        pieces.push_back(trimSpacesAndTabs(text.substr(start, plus == std::string_view::npos ? plus : plus - start)));
        if (plus == std::string_view::npos) break;
        start = plus + 1;
    }
    // Refuses blank input and a trailing plus such as "cmd+", where no key is named.
    if (pieces.empty() || pieces.back().empty()) return std::nullopt;
    // Order and repetition do not matter, as "cmd+cmd+a" sets the same bit twice.
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        auto it = mods.find(pieces[i]);
        if (it == mods.end()) return std::nullopt;
        bits |= it->second;
    }
    const auto& keys = keyNames();
    auto key = keys.find(pieces.back());
    if (key == keys.end()) return std::nullopt;
    return KeyCombo{key->second, bits};
}

} // namespace varnok
