/*
 * Turns Qt key events into the program's events in two steps: find a key code, then work out the
 * modifier flags. translate tries the XKB table first and the Qt key table second, and drops the
 * event when neither knows the key. Modifier keys and Caps Lock update the state kept in sides_
 * and capsLock_, which later events read, so one object has to see the key events in their order.
 * What Qt reports as held corrects the remembered sides whenever a release was missed.
 */
#include "platform/qt/QtKeyEvents.h"

#include "platform/KeyCodes.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <map>

namespace varnok::platform {

namespace K = KeyCode;
namespace F = EventFlags;

// The code names a position on the keyboard, not a character: evdev's 30 is XKB's 38 and gives
// K::a even where the layout types another letter there. The Ctrl keys (37, 105) give the Command
// codes and the Super keys (133, 134) the Control codes, which has to agree with the modifier
// mapping in translate.
std::optional<std::int64_t> QtKeyEvents::keyCodeForXkb(std::uint32_t xkb) {
    // XKB codes are evdev's + 8.
    static const std::map<std::uint32_t, std::int64_t> table{
        {9, K::escape}, {10, K::digit1}, {11, K::digit2}, {12, K::digit3}, {13, K::digit4}, {14, K::digit5},
        {15, K::digit6}, {16, K::digit7}, {17, K::digit8}, {18, K::digit9}, {19, K::digit0}, {20, K::minus},
        {21, K::equal}, {22, K::deleteKey}, {23, K::tab},
        {24, K::q}, {25, K::w}, {26, K::e}, {27, K::r}, {28, K::t}, {29, K::y}, {30, K::u}, {31, K::i},
        {32, K::o}, {33, K::p}, {34, K::leftBracket}, {35, K::rightBracket}, {36, K::returnKey},
        {37, K::leftCommand},
        {38, K::a}, {39, K::s}, {40, K::d}, {41, K::f}, {42, K::g}, {43, K::h}, {44, K::j}, {45, K::k},
        {46, K::l}, {47, K::semicolon}, {48, K::quote}, {49, K::grave}, {50, K::leftShift}, {51, K::backslash},
        {52, K::z}, {53, K::x}, {54, K::c}, {55, K::v}, {56, K::b}, {57, K::n}, {58, K::m}, {59, K::comma},
        {60, K::period}, {61, K::slash}, {62, K::rightShift}, {63, K::keypadMultiply}, {64, K::leftOption},
        {65, K::space}, {66, K::capsLock},
        {67, K::f1}, {68, K::f2}, {69, K::f3}, {70, K::f4}, {71, K::f5}, {72, K::f6}, {73, K::f7}, {74, K::f8},
        {75, K::f9}, {76, K::f10}, {77, K::keypadClear},
        {79, K::keypad7}, {80, K::keypad8}, {81, K::keypad9}, {82, K::keypadMinus}, {83, K::keypad4},
        {84, K::keypad5}, {85, K::keypad6}, {86, K::keypadPlus}, {87, K::keypad1}, {88, K::keypad2},
        {89, K::keypad3}, {90, K::keypad0}, {91, K::keypadDecimal}, {94, K::section}, {95, K::f11},
        {96, K::f12},
        // The JIS keys: ろ, 変換 and かな as かな, 無変換 as 英数, the Mac's LANG1 and LANG2, ¥.
        {97, K::jisUnderscore}, {100, K::kana}, {101, K::kana}, {102, K::eisu}, {130, K::kana}, {131, K::eisu},
        {132, K::jisYen},
        {104, K::keypadEnter}, {105, K::rightCommand}, {106, K::keypadDivide}, {108, K::rightOption},
        {110, K::home}, {111, K::upArrow}, {112, K::pageUp}, {113, K::leftArrow}, {114, K::rightArrow},
        {115, K::end}, {116, K::downArrow}, {117, K::pageDown}, {118, K::help}, {119, K::forwardDelete},
        {125, K::keypadEquals}, {129, K::keypadComma}, {133, K::leftControl}, {134, K::rightControl},
        {191, K::f13}, {192, K::f14}, {193, K::f15}, {194, K::f16}, {195, K::f17}, {196, K::f18},
        {197, K::f19}, {198, K::f20},
    };
    auto it = table.find(xkb);
    if (it == table.end()) return std::nullopt;
    return it->second;
}

// Qt's key follows the typed character, so both characters of a US key lead to one code: Key_1 and
// Key_Exclam both give K::digit1. The table can't tell left modifiers from right ones and reports
// the left, nor keypad digits from the main row. Keys it doesn't list give none.
std::optional<std::int64_t> QtKeyEvents::keyCodeForQtKey(int k) {
    static const std::map<int, std::int64_t> table = [] {
        std::map<int, std::int64_t> t{
            {Qt::Key_A, K::a}, {Qt::Key_B, K::b}, {Qt::Key_C, K::c}, {Qt::Key_D, K::d}, {Qt::Key_E, K::e},
            {Qt::Key_F, K::f}, {Qt::Key_G, K::g}, {Qt::Key_H, K::h}, {Qt::Key_I, K::i}, {Qt::Key_J, K::j},
            {Qt::Key_K, K::k}, {Qt::Key_L, K::l}, {Qt::Key_M, K::m}, {Qt::Key_N, K::n}, {Qt::Key_O, K::o},
            {Qt::Key_P, K::p}, {Qt::Key_Q, K::q}, {Qt::Key_R, K::r}, {Qt::Key_S, K::s}, {Qt::Key_T, K::t},
            {Qt::Key_U, K::u}, {Qt::Key_V, K::v}, {Qt::Key_W, K::w}, {Qt::Key_X, K::x}, {Qt::Key_Y, K::y},
            {Qt::Key_Z, K::z},
            {Qt::Key_1, K::digit1}, {Qt::Key_2, K::digit2}, {Qt::Key_3, K::digit3}, {Qt::Key_4, K::digit4},
            {Qt::Key_5, K::digit5}, {Qt::Key_6, K::digit6}, {Qt::Key_7, K::digit7}, {Qt::Key_8, K::digit8},
            {Qt::Key_9, K::digit9}, {Qt::Key_0, K::digit0},
            // Shifted keys of a US layout.
            {Qt::Key_Exclam, K::digit1}, {Qt::Key_At, K::digit2}, {Qt::Key_NumberSign, K::digit3},
            {Qt::Key_Dollar, K::digit4}, {Qt::Key_Percent, K::digit5}, {Qt::Key_AsciiCircum, K::digit6},
            {Qt::Key_Ampersand, K::digit7}, {Qt::Key_Asterisk, K::digit8}, {Qt::Key_ParenLeft, K::digit9},
            {Qt::Key_ParenRight, K::digit0}, {Qt::Key_Underscore, K::minus}, {Qt::Key_Plus, K::equal},
            {Qt::Key_BraceLeft, K::leftBracket}, {Qt::Key_BraceRight, K::rightBracket}, {Qt::Key_Bar, K::backslash},
            {Qt::Key_Colon, K::semicolon}, {Qt::Key_QuoteDbl, K::quote}, {Qt::Key_AsciiTilde, K::grave},
            {Qt::Key_Less, K::comma}, {Qt::Key_Greater, K::period}, {Qt::Key_Question, K::slash},
            {Qt::Key_Minus, K::minus}, {Qt::Key_Equal, K::equal}, {Qt::Key_BracketLeft, K::leftBracket},
            {Qt::Key_BracketRight, K::rightBracket}, {Qt::Key_Backslash, K::backslash},
            {Qt::Key_Semicolon, K::semicolon}, {Qt::Key_Apostrophe, K::quote}, {Qt::Key_QuoteLeft, K::grave},
            {Qt::Key_Comma, K::comma}, {Qt::Key_Period, K::period}, {Qt::Key_Slash, K::slash},
            {Qt::Key_Return, K::returnKey}, {Qt::Key_Enter, K::keypadEnter}, {Qt::Key_Tab, K::tab},
            {Qt::Key_Backtab, K::tab}, {Qt::Key_Space, K::space}, {Qt::Key_Backspace, K::deleteKey},
            {Qt::Key_Escape, K::escape}, {Qt::Key_Delete, K::forwardDelete}, {Qt::Key_Insert, K::help},
            {Qt::Key_Help, K::help}, {Qt::Key_Home, K::home}, {Qt::Key_End, K::end},
            {Qt::Key_PageUp, K::pageUp}, {Qt::Key_PageDown, K::pageDown}, {Qt::Key_Left, K::leftArrow},
            {Qt::Key_Right, K::rightArrow}, {Qt::Key_Down, K::downArrow}, {Qt::Key_Up, K::upArrow},
            {Qt::Key_Control, K::leftCommand}, {Qt::Key_Meta, K::leftControl}, {Qt::Key_Alt, K::leftOption},
            {Qt::Key_Shift, K::leftShift}, {Qt::Key_CapsLock, K::capsLock},
            {Qt::Key_Muhenkan, K::eisu}, {Qt::Key_Eisu_toggle, K::eisu}, {Qt::Key_Henkan, K::kana},
            {Qt::Key_Hiragana_Katakana, K::kana}, {Qt::Key_Kana_Lock, K::kana}, {Qt::Key_yen, K::jisYen},
        };
        // Qt numbers its function keys consecutively, so Key_F1 + 19 is Key_F20; K::fKeys has to
        // hold at least 20 codes in the same order.
        for (int i = 0; i < 20; ++i) t[Qt::Key_F1 + i] = K::fKeys[std::size_t(i)];
        return t;
    }();
    auto it = table.find(k);
    if (it == table.end()) return std::nullopt;
    return it->second;
}

// Caps Lock gives 0 here and in modifierFlag, since it has no sides; translate tests for it
// separately.
std::uint64_t QtKeyEvents::sideBit(std::int64_t code) {
    switch (code) {
    case K::leftControl: return F::leftControl;
    case K::rightControl: return F::rightControl;
    case K::leftShift: return F::leftShift;
    case K::rightShift: return F::rightShift;
    case K::leftCommand: return F::leftCommand;
    case K::rightCommand: return F::rightCommand;
    case K::leftOption: return F::leftOption;
    case K::rightOption: return F::rightOption;
    default: return 0;
    }
}

std::uint64_t QtKeyEvents::modifierFlag(std::int64_t code) {
    switch (code) {
    case K::leftControl:
    case K::rightControl: return F::control;
    case K::leftShift:
    case K::rightShift: return F::shift;
    case K::leftCommand:
    case K::rightCommand: return F::command;
    case K::leftOption:
    case K::rightOption: return F::option;
    default: return 0;
    }
}

// Either argument is enough: model "jp106" gives 42 even with layout "us". In a list of layouts
// only the first counts, so "jp,us" gives 42 and "us,jp" gives 40 unless the model says otherwise.
std::int64_t QtKeyEvents::keyboardTypeForXkb(std::string_view model, std::string_view layout) {
    const bool jp = model.starts_with("jp") || layout == "jp" || layout.starts_with("jp,") ||
                    layout.starts_with("jp(");
    return jp ? 42 : 40;
}

namespace {

bool alwaysFunction(std::int64_t code) {
    switch (code) {
    case K::leftArrow:
    case K::rightArrow:
    case K::upArrow:
    case K::downArrow:
    case K::home:
    case K::end:
    case K::pageUp:
    case K::pageDown:
    case K::forwardDelete:
    case K::help: return true;
    default:
        for (auto f : K::fKeys)
            if (f == code) return true;
        return false;
    }
}

// One bit per entry, so that translate can test each side alone and flagsOfSides returns just that
// side's modifier.
constexpr std::uint64_t kSides[] = {F::leftControl,  F::rightControl, F::leftShift,  F::rightShift,
                                    F::leftCommand,  F::rightCommand, F::leftOption, F::rightOption};

// The device-independent flags of the side bits held.
std::uint64_t flagsOfSides(std::uint64_t sides) {
    std::uint64_t f = 0;
    if (sides & (F::leftControl | F::rightControl)) f |= F::control;
    if (sides & (F::leftShift | F::rightShift)) f |= F::shift;
    if (sides & (F::leftCommand | F::rightCommand)) f |= F::command;
    if (sides & (F::leftOption | F::rightOption)) f |= F::option;
    return f;
}

} // namespace

std::optional<Event> QtKeyEvents::translate(const QKeyEvent& key) {
    std::optional<std::int64_t> code;
    // Linux platforms report XKB key codes; Qt's test keys carry none.
    const QString platformName = QGuiApplication::platformName();
    // The Windows and macOS plugins number their scan codes differently, so looking those up in
    // the XKB table would give wrong keys.
    if (key.nativeScanCode() != 0 && platformName != "windows" && platformName != "cocoa")
        code = keyCodeForXkb(key.nativeScanCode());
    // Also reached when the XKB table lacks the scan code, so a key missing there can still be
    // found by its Qt key.
    if (!code) code = keyCodeForQtKey(key.key());
    if (!code) return std::nullopt;
    // A shortcut override counts as a press, because anything but a release does.
    const bool down = key.type() != QEvent::KeyRelease;

    // What Qt says is held, in the program's terms; a side whose modifier is no longer held was
    // released where this program did not see it.
    const auto mods = key.modifiers();
    // These are general flags without sides. A modifier pressed where this object didn't see it
    // still appears here, but gets no side bit.
    std::uint64_t held = 0;
    if (mods.testFlag(Qt::ShiftModifier)) held |= F::shift;
    if (mods.testFlag(Qt::ControlModifier)) held |= F::command;
    if (mods.testFlag(Qt::MetaModifier)) held |= F::control;
    if (mods.testFlag(Qt::AltModifier)) held |= F::option;

    Event e;
    e.keyCode = *code;
    e.keyboardType = keyboardType;
    // Nonzero only for the eight sided modifier keys; Caps Lock joins them because it too makes a
    // flags-changed event.
    if (const std::uint64_t bit = sideBit(*code); bit || *code == K::capsLock) {
        // A repeat changes no modifier. Leaving before the state is touched also keeps a held Caps
        // Lock from toggling over and over.
        if (key.isAutoRepeat()) return std::nullopt;
        e.type = EventType::flagsChanged;
        if (bit) {
            if (down) sides_ |= bit;
            else sides_ &= ~bit;
        } else if (down) {
            // Flips on the press and ignores the release. Translating the same press twice would
            // undo the change, so a caller that receives both an override and its press must
            // translate only one of them.
            capsLock_ = !capsLock_;
        }
        // The key's own modifier follows its presses; the others stay while Qt says they are held.
        const std::uint64_t own = modifierFlag(*code);
        // Qt's modifiers may not yet reflect the very key that changed, so its own sides are kept
        // without asking held. Example: with both Shift keys down, releasing the right one leaves
        // the leftShift bit, and F::shift stays set through it.
        std::uint64_t kept = 0;
        for (std::uint64_t side : kSides)
            if ((sides_ & side) && (flagsOfSides(side) == own || (held & flagsOfSides(side)))) kept |= side;
        sides_ = kept;
        // The key's own flag is taken out of held and comes from the sides alone. If left Shift is
        // released while Qt still reports Shift, sides_ has no Shift bit left and the event
        // carries no F::shift.
        e.flags = flagsOfSides(sides_) | (held & ~own) | sides_;
    } else {
        e.type = down ? EventType::keyDown : EventType::keyUp;
        e.autorepeat = key.isAutoRepeat();
        // Sides stay only while their modifier is held.
        std::uint64_t sides = 0;
        // Example: left Shift was released in another program and A is pressed next. held has no
        // F::shift, so the stale leftShift bit is dropped here and from sides_, and later events
        // don't bring it back.
        for (std::uint64_t side : kSides)
            if ((sides_ & side) && (flagsOfSides(side) & held)) sides |= side;
        sides_ = sides;
        e.flags = held | sides;
        if (alwaysFunction(*code)) e.flags |= F::function;
        // Qt's text already has the layout and Shift applied; it is empty for keys that type
        // nothing.
        e.characters = key.text().toStdString();
        e.unicodeText = e.characters;
    }
    // Added after both branches, so ordinary keys carry the state too, and the Caps Lock press
    // itself already shows the new one: the first press sets the flag, its release keeps it, and
    // the second press clears it.
    if (capsLock_) e.flags |= F::capsLock;
    return e;
}

} // namespace varnok::platform
