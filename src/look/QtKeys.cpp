#include "look/QtKeys.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <map>

namespace varnok::QtKeys {

std::optional<std::int64_t> keyCode(int k) {
    static const std::map<int, std::int64_t> table{
        {Qt::Key_A, 0},  {Qt::Key_S, 1},  {Qt::Key_D, 2},  {Qt::Key_F, 3},  {Qt::Key_H, 4},
        {Qt::Key_G, 5},  {Qt::Key_Z, 6},  {Qt::Key_X, 7},  {Qt::Key_C, 8},  {Qt::Key_V, 9},
        {Qt::Key_B, 11}, {Qt::Key_Q, 12}, {Qt::Key_W, 13}, {Qt::Key_E, 14}, {Qt::Key_R, 15},
        {Qt::Key_Y, 16}, {Qt::Key_T, 17}, {Qt::Key_1, 18}, {Qt::Key_2, 19}, {Qt::Key_3, 20},
        {Qt::Key_4, 21}, {Qt::Key_6, 22}, {Qt::Key_5, 23}, {Qt::Key_9, 25}, {Qt::Key_7, 26},
        {Qt::Key_8, 28}, {Qt::Key_0, 29}, {Qt::Key_O, 31}, {Qt::Key_U, 32}, {Qt::Key_I, 34},
        {Qt::Key_P, 35}, {Qt::Key_Return, 36}, {Qt::Key_Enter, 76}, {Qt::Key_L, 37}, {Qt::Key_J, 38},
        {Qt::Key_K, 40}, {Qt::Key_N, 45}, {Qt::Key_M, 46}, {Qt::Key_Tab, 48}, {Qt::Key_Space, 49},
        {Qt::Key_Backspace, 51}, {Qt::Key_Escape, 53}, {Qt::Key_Delete, 117}, {Qt::Key_Left, 123},
        {Qt::Key_Right, 124}, {Qt::Key_Down, 125}, {Qt::Key_Up, 126},
        // Shifted digits on a US layout.
        {Qt::Key_Exclam, 18}, {Qt::Key_At, 19}, {Qt::Key_NumberSign, 20}, {Qt::Key_Dollar, 21},
        {Qt::Key_Percent, 23},
    };
    auto it = table.find(k);
    if (it == table.end()) return std::nullopt;
    return it->second;
}

std::optional<std::int64_t> keyCodeForXkb(std::uint32_t xkb) {
    // evdev codes of the ANSI letter and digit keys, each + 8.
    static const std::map<std::uint32_t, std::int64_t> table{
        {10, 18}, {11, 19}, {12, 20}, {13, 21}, {14, 23}, {15, 22}, {16, 26}, {17, 28}, {18, 25}, {19, 29},
        {24, 12}, {25, 13}, {26, 14}, {27, 15}, {28, 17}, {29, 16}, {30, 32}, {31, 34}, {32, 31}, {33, 35},
        {38, 0},  {39, 1},  {40, 2},  {41, 3},  {42, 5},  {43, 4},  {44, 38}, {45, 40}, {46, 37},
        {52, 6},  {53, 7},  {54, 8},  {55, 9},  {56, 11}, {57, 45}, {58, 46},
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
