#include "look/QtKeys.h"

#include "platform/KeyCodes.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <map>

namespace varnok::QtKeys {

std::optional<std::int64_t> keyCode(int k) {
    namespace K = KeyCode;
    static const std::map<int, std::int64_t> table{
        {Qt::Key_A, K::a}, {Qt::Key_B, K::b}, {Qt::Key_C, K::c}, {Qt::Key_D, K::d}, {Qt::Key_E, K::e},
        {Qt::Key_F, K::f}, {Qt::Key_G, K::g}, {Qt::Key_H, K::h}, {Qt::Key_I, K::i}, {Qt::Key_J, K::j},
        {Qt::Key_K, K::k}, {Qt::Key_L, K::l}, {Qt::Key_M, K::m}, {Qt::Key_N, K::n}, {Qt::Key_O, K::o},
        {Qt::Key_P, K::p}, {Qt::Key_Q, K::q}, {Qt::Key_R, K::r}, {Qt::Key_S, K::s}, {Qt::Key_T, K::t},
        {Qt::Key_U, K::u}, {Qt::Key_V, K::v}, {Qt::Key_W, K::w}, {Qt::Key_X, K::x}, {Qt::Key_Y, K::y},
        {Qt::Key_Z, K::z},
        {Qt::Key_1, K::digit1}, {Qt::Key_2, K::digit2}, {Qt::Key_3, K::digit3}, {Qt::Key_4, K::digit4},
        {Qt::Key_5, K::digit5}, {Qt::Key_6, K::digit6}, {Qt::Key_7, K::digit7}, {Qt::Key_8, K::digit8},
        {Qt::Key_9, K::digit9}, {Qt::Key_0, K::digit0},
        // Shifted digits on a US layout.
        {Qt::Key_Exclam, K::digit1}, {Qt::Key_At, K::digit2}, {Qt::Key_NumberSign, K::digit3},
        {Qt::Key_Dollar, K::digit4}, {Qt::Key_Percent, K::digit5},
        {Qt::Key_Return, K::returnKey}, {Qt::Key_Enter, K::keypadEnter}, {Qt::Key_Tab, K::tab},
        {Qt::Key_Space, K::space}, {Qt::Key_Backspace, K::deleteKey}, {Qt::Key_Escape, K::escape},
        {Qt::Key_Delete, K::forwardDelete}, {Qt::Key_Left, K::leftArrow}, {Qt::Key_Right, K::rightArrow},
        {Qt::Key_Down, K::downArrow}, {Qt::Key_Up, K::upArrow},
    };
    auto it = table.find(k);
    if (it == table.end()) return std::nullopt;
    return it->second;
}

std::optional<std::int64_t> keyCodeForXkb(std::uint32_t xkb) {
    namespace K = KeyCode;
    // XKB codes are evdev's + 8: the number row, then the three letter rows of an ANSI board.
    static const std::map<std::uint32_t, std::int64_t> table{
        {10, K::digit1}, {11, K::digit2}, {12, K::digit3}, {13, K::digit4}, {14, K::digit5},
        {15, K::digit6}, {16, K::digit7}, {17, K::digit8}, {18, K::digit9}, {19, K::digit0},
        {24, K::q}, {25, K::w}, {26, K::e}, {27, K::r}, {28, K::t}, {29, K::y}, {30, K::u}, {31, K::i},
        {32, K::o}, {33, K::p},
        {38, K::a}, {39, K::s}, {40, K::d}, {41, K::f}, {42, K::g}, {43, K::h}, {44, K::j}, {45, K::k},
        {46, K::l},
        {52, K::z}, {53, K::x}, {54, K::c}, {55, K::v}, {56, K::b}, {57, K::n}, {58, K::m},
    };
    auto it = table.find(xkb);
    if (it == table.end()) return std::nullopt;
    return it->second;
}

std::optional<platform::Event> event(const QKeyEvent& key) {
    std::optional<std::int64_t> code;
    const QString platformName = QGuiApplication::platformName();
    if ((platformName == "xcb" || platformName.startsWith("wayland")) && key.nativeScanCode())
        code = keyCodeForXkb(key.nativeScanCode());
    if (!code) code = keyCode(key.key());
    if (!code) return std::nullopt;
    platform::Event e;
    e.type = key.type() == QEvent::KeyRelease ? platform::EventType::keyUp : platform::EventType::keyDown;
    e.keyCode = *code;
    e.autorepeat = key.isAutoRepeat();
    const auto mods = key.modifiers();
    namespace F = platform::EventFlags;
    if (mods.testFlag(Qt::ShiftModifier)) e.flags |= F::shift;
    if (mods.testFlag(Qt::ControlModifier)) e.flags |= F::command;
    if (mods.testFlag(Qt::MetaModifier)) e.flags |= F::control;
    if (mods.testFlag(Qt::AltModifier)) e.flags |= F::option;
    e.characters = key.text().toStdString();
    e.unicodeText = e.characters;
    return e;
}

} // namespace varnok::QtKeys
