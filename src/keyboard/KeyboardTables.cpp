/*
 * Builds the US and the JIS key tables and picks one of them by the user's setting or, when that
 * is automatic, by the type of keyboard the system reports. Each table is put together from small
 * helpers on its first request and then kept, so callers share one constant table by reference.
 * From a table, other functions derive the width of a row and the set of key codes that can be
 * assigned.
 */
#include "keyboard/KeyboardTables.h"

#include "base/L10n.h"
#include "platform/KeyCodes.h"
#include "platform/KeyboardLayout.h"

#include <algorithm>
#include <array>

namespace varnok {

namespace {

// The system's keyboard types by family; a type in none of them is unknown.
constexpr std::array<int, 11> kJIS{17, 21, 30, 33, 36, 42, 197, 200, 201, 206, 207};
// The size has to match the number of entries: one set too large would fill the list up with 0,
// and type 0 would then count as this family.
constexpr std::array<int, 15> kISO{7, 8, 9, 11, 13, 16, 20, 29, 32, 35, 41, 196, 199, 203, 205};
constexpr std::array<int, 18> kANSI{1, 2, 3, 4, 5, 6, 10, 12, 15, 24, 28, 31, 34, 40, 195, 198, 202, 204};

template <std::size_t N>
bool contains(const std::array<int, N>& types, int type) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

} // namespace

PhysicalLayout KeyboardLayout::layoutType(int keyboardType) {
    if (contains(kJIS, keyboardType)) return PhysicalLayout::jis;
    if (contains(kISO, keyboardType)) return PhysicalLayout::iso;
    if (contains(kANSI, keyboardType)) return PhysicalLayout::ansi;
    return PhysicalLayout::unknown;
}

bool KeyboardLayout::detectedIsJIS(platform::KeyboardLayout& system) {
    return layoutType(system.keyboardType()) == PhysicalLayout::jis;
}

bool KeyboardLayout::isJIS(KeyboardKind kind, platform::KeyboardLayout& system) {
    switch (kind) {
    case KeyboardKind::jis: return true;
    case KeyboardKind::us: return false;
    // Only automatic gets past the switch and asks the system; an ISO or unknown keyboard then
    // gives false and so the US table.
    case KeyboardKind::automatic: break;
    }
    return detectedIsJIS(system);
}

// Both tables live until the program ends, so a reference stays valid even when a later call picks
// the other table.
const std::vector<KeyRow>& KeyboardLayout::rows(KeyboardKind kind, platform::KeyboardLayout& system) {
    return isJIS(kind, system) ? jisRows() : usRows();
}

double KeyboardLayout::units(const KeyRow& row) {
    double sum = 0;
    // The US number row has 13 keys of 1 and a delete of 1.5, which makes 14.5. Every row of both
    // tables is laid out to that total, so a changed width has to be made up for in the same row.
    // Widths such as 1.3 are not exact in binary, so sums are better compared with a small
    // tolerance.
    for (const KeySpec& k : row) sum += k.width;
    return sum;
}

std::set<std::uint32_t> KeyboardLayout::all(const std::vector<KeyRow>& rows) {
    std::set<std::uint32_t> codes;
    for (const KeyRow& row : rows)
        for (const KeySpec& k : row) {
            // The kind is tested first because a modifier keeps its bits in the same field: shift
            // would otherwise enter the set as key code 512. Touch ID and the return tail would
            // enter as 0.
            if (k.kind.is == KeySpec::Kind::Case::assignable) codes.insert(k.kind.code);
            if (k.kind.is == KeySpec::Kind::Case::stacked) {
                codes.insert(k.kind.code);
                codes.insert(k.kind.lower);
            }
        }
    return codes;
}

namespace {

using K = KeySpec::Kind;

KeySpec key(std::string label, std::int64_t code, double width = 1, std::optional<std::string> icon = std::nullopt) {
    return {K::assignable(static_cast<std::uint32_t>(code)), std::move(label), std::move(icon), width};
}
KeySpec mod(std::string label, std::uint32_t bits, double width = 1, std::optional<std::string> icon = std::nullopt) {
    return {K::modifier(bits), std::move(label), std::move(icon), width};
}

KeyRow functionRow() {
    namespace C = KeyCode;
    return {key("esc", C::escape, 1.5), key("F1", C::f1),   key("F2", C::f2),   key("F3", C::f3),
            key("F4", C::f4),           key("F5", C::f5),   key("F6", C::f6),   key("F7", C::f7),
            key("F8", C::f8),           key("F9", C::f9),   key("F10", C::f10), key("F11", C::f11),
            key("F12", C::f12),         {K::touchID(), "Touch ID", "fingerprint", 1}};
}

// Up and down share one key unit as a stacked key, so the whole group is 3 units wide. Both tables
// end their bottom row with it.
KeyRow arrows() {
    namespace C = KeyCode;
    return {key("", C::leftArrow, 1, "arrow_back"),
            {K::stacked(static_cast<std::uint32_t>(C::upArrow), static_cast<std::uint32_t>(C::downArrow)), "",
             std::nullopt, 1},
            key("", C::rightArrow, 1, "arrow_forward")};
}

// In this form 0x20000 is fn; in event flags the same bit means shift, as carbonModifiers in
// SystemShortcuts.cpp reads it, so the two kinds of mask must not be mixed.
constexpr std::uint32_t cmd = 0x100, shift = 0x200, opt = 0x800, ctrl = 0x1000, fnBit = 0x20000;

} // namespace

const std::vector<KeyRow>& KeyboardLayout::usRows() {
    // The initialiser runs once, on the first call, even when two threads arrive together; later
    // calls only return the reference.
    static const std::vector<KeyRow> rows = [] {
        namespace C = KeyCode;
        std::vector<KeyRow> r;
        r.push_back(functionRow());
        r.push_back({key("`", C::grave), key("1", C::digit1), key("2", C::digit2), key("3", C::digit3),
                     key("4", C::digit4), key("5", C::digit5), key("6", C::digit6), key("7", C::digit7),
                     key("8", C::digit8), key("9", C::digit9), key("0", C::digit0), key("-", C::minus),
                     key("=", C::equal), key("delete", C::deleteKey, 1.5)});
        r.push_back({key("tab", C::tab, 1.5), key("Q", C::q), key("W", C::w), key("E", C::e), key("R", C::r),
                     key("T", C::t), key("Y", C::y), key("U", C::u), key("I", C::i), key("O", C::o),
                     key("P", C::p), key("[", C::leftBracket), key("]", C::rightBracket),
                     key("\\", C::backslash)});
        // Caps Lock is drawn as a modifier with no bits, so all() leaves it out of the assignable
        // codes.
        r.push_back({mod("caps", 0, 1.75, "keyboard_capslock"), key("A", C::a), key("S", C::s), key("D", C::d),
                     key("F", C::f), key("G", C::g), key("H", C::h), key("J", C::j), key("K", C::k),
                     key("L", C::l), key(";", C::semicolon), key("'", C::quote),
                     key("return", C::returnKey, 1.75)});
        r.push_back({mod("shift", shift, 2.25), key("Z", C::z), key("X", C::x), key("C", C::c), key("V", C::v),
                     key("B", C::b), key("N", C::n), key("M", C::m), key(",", C::comma), key(".", C::period),
                     key("/", C::slash), mod("shift", shift, 2.25)});
        KeyRow bottom{mod("fn", fnBit, 1, "language"), mod("control", ctrl), mod("option", opt),
                      mod("command", cmd, 1.25),       key("space", C::space, 5), mod("command", cmd, 1.25),
                      mod("option", opt)};
        // arrows() returns a fresh row that lives as long as the loop, so its keys can be moved
        // out rather than copied.
        for (KeySpec& k : arrows()) bottom.push_back(std::move(k));
        r.push_back(std::move(bottom));
        return r;
    }();
    return rows;
}

const std::vector<KeyRow>& KeyboardLayout::jisRows() {
    static const std::vector<KeyRow> rows = [] {
        namespace C = KeyCode;
        std::vector<KeyRow> r;
        r.push_back(functionRow());
        // The codes are named after the US key in that place while the labels show the JIS print,
        // which is why "^" carries the code called equal. The rows below do the same, for example
        // "@" on leftBracket and ":" on quote.
        r.push_back({key("1", C::digit1), key("2", C::digit2), key("3", C::digit3), key("4", C::digit4),
                     key("5", C::digit5), key("6", C::digit6), key("7", C::digit7), key("8", C::digit8),
                     key("9", C::digit9), key("0", C::digit0), key("-", C::minus), key("^", C::equal),
                     key("¥", C::jisYen), key("delete", C::deleteKey, 1.5)});
        r.push_back({key("tab", C::tab), key("Q", C::q), key("W", C::w), key("E", C::e), key("R", C::r),
                     key("T", C::t), key("Y", C::y), key("U", C::u), key("I", C::i), key("O", C::o),
                     key("P", C::p), key("@", C::leftBracket), key("[", C::rightBracket),
                     key("return", C::returnKey, 1.5)});
        // The row ends in the lower part of the L-shaped return key. The tail has no key code of
        // its own; the return key in the row above carries it. Both rows are 14.5 wide, so the two
        // parts end at the same right edge.
        r.push_back({mod("control", ctrl, 1.3), key("A", C::a), key("S", C::s), key("D", C::d), key("F", C::f),
                     key("G", C::g), key("H", C::h), key("J", C::j), key("K", C::k), key("L", C::l),
                     key(";", C::semicolon), key(":", C::quote), key("]", C::backslash),
                     {K::returnTail(), "", std::nullopt, 1.2}});
        // The text L gives is stored in the table, so this label and the two in the bottom row
        // stay as they were when the table was first built.
        r.push_back({mod("shift", shift, 1.75), key("Z", C::z), key("X", C::x), key("C", C::c), key("V", C::v),
                     key("B", C::b), key("N", C::n), key("M", C::m), key(",", C::comma), key(".", C::period),
                     key("/", C::slash), key(L("ろ"), C::jisUnderscore), mod("shift", shift, 1.75)});
        KeyRow bottom{mod("caps", 0, 1, "keyboard_capslock"), mod("option", opt), mod("command", cmd, 1.25),
                      key(L("英数"), C::eisu, 1.25), key("space", C::space, 3.5), key(L("かな"), C::kana, 1.25),
                      mod("command", cmd, 1.25), mod("fn", fnBit, 1, "language")};
        for (KeySpec& k : arrows()) bottom.push_back(std::move(k));
        r.push_back(std::move(bottom));
        return r;
    }();
    return rows;
}

} // namespace varnok
