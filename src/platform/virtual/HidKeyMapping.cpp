/*
 * Turns mapping property text into source and destination pairs, prints such pairs as a listing,
 * and converts between keyboard usages and key codes. parseUserKeyMapping() drives a Reader, a
 * cursor over the text whose methods skip white space and consume what they match. The first
 * failure ends the parse, and no partial list is returned. Both conversions search one table, from
 * either side.
 */
#include "platform/virtual/HidKeyMapping.h"

#include <cctype>
#include <utility>

namespace varnok::platform::HidProperty {

namespace {

struct Reader {
    std::string_view s;
    std::size_t i = 0;
    std::string error;

    void skip() {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    }
    // A mismatch records no error, so callers can try an optional character and go on; the white
    // space before it stays consumed.
    bool eat(char c) {
        skip();
        if (i < s.size() && s[i] == c) { ++i; return true; }
        return false;
    }
    // Always returns false, so a caller can return it directly or chain it in a condition. Only
    // the first reason is kept.
    bool fail(std::string why) {
        if (error.empty()) error = std::move(why) + " at offset " + std::to_string(i);
        return false;
    }
    // Takes everything up to the next quote as it stands; a backslash has no special meaning.
    bool string(std::string& out) {
        skip();
        if (i >= s.size() || s[i] != '"') return fail("expected a quoted key");
        ++i;
        std::size_t start = i;
        while (i < s.size() && s[i] != '"') ++i;
        if (i >= s.size()) return fail("unterminated string");
        out = std::string(s.substr(start, i - start));
        ++i;
        return true;
    }
    bool number(std::uint64_t& out) {
        skip();
        int base = 10;
        if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) { base = 16; i += 2; }
        std::size_t start = i;
        std::uint64_t v = 0;
        while (i < s.size()) {
            char c = s[i];
            int d = -1;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
            if (d < 0) break;
            // Tested before multiplying, because the unsigned product would wrap silently.
            // 18446744073709551615 passes; with a last digit of 6 the limit is
            // 1844674407370955160, below the 1844674407370955161 read so far, so it fails.
            if (v > (UINT64_MAX - static_cast<std::uint64_t>(d)) / static_cast<std::uint64_t>(base))
                return fail("number out of range");
            v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
            ++i;
        }
        // Catches a missing number and also a bare 0x with no digit after it.
        if (i == start) return fail("expected a number");
        out = v;
        return true;
    }
    // Src and Dst may come in either order, and a repeated key overwrites the earlier value. m may
    // be partly filled when this returns false.
    bool mapping(HidKeyMapping& m) {
        if (!eat('{')) return fail("expected '{'");
        bool haveSrc = false, haveDst = false;
        if (eat('}')) return fail("empty mapping");
        do {
            std::string key;
            std::uint64_t v = 0;
            // fail() returns false, so its negation is true: a missing colon records the error and
            // takes the return.
            if (!string(key) || (!eat(':') && !fail("expected ':'"))) return false;
            if (!number(v)) return false;
            if (key == "HIDKeyboardModifierMappingSrc") { m.src = v; haveSrc = true; }
            else if (key == "HIDKeyboardModifierMappingDst") { m.dst = v; haveDst = true; }
            else return fail("unknown mapping key " + key);
        } while (eat(','));
        if (!eat('}')) return fail("expected '}'");
        if (!haveSrc || !haveDst) return fail("mapping without Src or Dst");
        return true;
    }
};

} // namespace

// An empty array gives an empty list, whereas {} gives none and an error. A repeated
// UserKeyMapping replaces the earlier list. For {"UserKeyMapping":5} the error is "expected '[' at
// offset 18".
std::optional<std::vector<HidKeyMapping>> parseUserKeyMapping(std::string_view text, std::string* error) {
    Reader r{text, 0, {}};
    std::optional<std::vector<HidKeyMapping>> out;
    // The argument is evaluated first, so done(r.fail(...)) finds the reason already in r.error.
    // On success error is left untouched.
    auto done = [&](bool ok) -> std::optional<std::vector<HidKeyMapping>> {
        if (ok) return out;
        if (error) *error = r.error;
        return std::nullopt;
    };
    if (!r.eat('{')) return done(r.fail("expected '{'"));
    if (!r.eat('}')) {
        do {
            std::string key;
            if (!r.string(key) || (!r.eat(':') && !r.fail("expected ':'"))) return done(false);
            if (key != "UserKeyMapping") return done(r.fail("unsupported property " + key));
            if (!r.eat('[')) return done(r.fail("expected '['"));
            std::vector<HidKeyMapping> list;
            if (!r.eat(']')) {
                do {
                    HidKeyMapping m;
                    if (!r.mapping(m)) return done(false);
                    list.push_back(m);
                } while (r.eat(','));
                if (!r.eat(']')) return done(r.fail("expected ']'"));
            }
            out = std::move(list);
        } while (r.eat(','));
        if (!r.eat('}')) return done(r.fail("expected '}'"));
    }
    r.skip();
    if (r.i != text.size()) return done(r.fail("trailing text"));
    if (!out) return done(r.fail("no UserKeyMapping"));
    return done(true);
}

// A list that is present but empty prints just the two parentheses, which keeps it apart from
// "(null)".
std::string getListing(const std::optional<std::vector<HidKeyMapping>>& mappings) {
    if (!mappings) return "(null)\n";
    std::string out = "(\n";
    for (std::size_t k = 0; k < mappings->size(); ++k) {
        const auto& m = (*mappings)[k];
        out += "        {\n";
        out += "        HIDKeyboardModifierMappingDst = " + std::to_string(m.dst) + ";\n";
        out += "        HIDKeyboardModifierMappingSrc = " + std::to_string(m.src) + ";\n";
        out += k + 1 < mappings->size() ? "    },\n" : "    }\n";
    }
    out += ")\n";
    return out;
}

namespace {
// Pairs of usage and key code. No value repeats on either side, so converting there and back
// returns the starting value.
constexpr std::pair<std::uint32_t, std::int64_t> kUsages[] = {
    {0x04, 0},   {0x05, 11},  {0x06, 8},   {0x07, 2},   {0x08, 14},  {0x09, 3},   {0x0A, 5},   {0x0B, 4},
    {0x0C, 34},  {0x0D, 38},  {0x0E, 40},  {0x0F, 37},  {0x10, 46},  {0x11, 45},  {0x12, 31},  {0x13, 35},
    {0x14, 12},  {0x15, 15},  {0x16, 1},   {0x17, 17},  {0x18, 32},  {0x19, 9},   {0x1A, 13},  {0x1B, 7},
    {0x1C, 16},  {0x1D, 6},   {0x1E, 18},  {0x1F, 19},  {0x20, 20},  {0x21, 21},  {0x22, 23},  {0x23, 22},
    {0x24, 26},  {0x25, 28},  {0x26, 25},  {0x27, 29},  {0x28, 36},  {0x29, 53},  {0x2A, 51},  {0x2B, 48},
    {0x2C, 49},  {0x2D, 27},  {0x2E, 24},  {0x2F, 33},  {0x30, 30},  {0x31, 42},  {0x33, 41},  {0x34, 39},
    {0x35, 50},  {0x36, 43},  {0x37, 47},  {0x38, 44},  {0x39, 57},  {0x3A, 122}, {0x3B, 120}, {0x3C, 99},
    {0x3D, 118}, {0x3E, 96},  {0x3F, 97},  {0x40, 98},  {0x41, 100}, {0x42, 101}, {0x43, 109}, {0x44, 103},
    {0x45, 111}, {0x49, 114}, {0x4A, 115}, {0x4B, 116}, {0x4C, 117}, {0x4D, 119}, {0x4E, 121}, {0x4F, 124},
    {0x50, 123}, {0x51, 125}, {0x52, 126}, {0x68, 105}, {0x69, 107}, {0x6A, 113}, {0x6B, 106}, {0x6C, 64},
    {0x6D, 79},  {0x6E, 80},  {0x6F, 90},  {0x90, 104}, {0x91, 102}, {0xE0, 59},  {0xE1, 56},  {0xE2, 58},
    {0xE3, 55},  {0xE4, 62},  {0xE5, 60},  {0xE6, 61},  {0xE7, 54},
};
constexpr std::uint64_t kKeyboardPage = 0x700000000;
} // namespace

// For 0x700000039 the upper half matches the keyboard page and the lower half, 0x39, finds key
// code 57. usageForKeyCode() puts the page back.
std::optional<std::int64_t> keyCodeForUsage(std::uint64_t usage) {
    if ((usage & 0xFFFFFFFF00000000ull) != kKeyboardPage) return std::nullopt;
    const auto u = static_cast<std::uint32_t>(usage & 0xFFFFFFFF);
    for (const auto& [us, code] : kUsages)
        if (us == u) return code;
    return std::nullopt;
}

std::optional<std::uint64_t> usageForKeyCode(std::int64_t keyCode) {
    for (const auto& [us, code] : kUsages)
        if (code == keyCode) return kKeyboardPage | us;
    return std::nullopt;
}

} // namespace varnok::platform::HidProperty
