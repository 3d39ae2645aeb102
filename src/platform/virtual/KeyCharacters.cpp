/*
 * Turns a key code and the state of shift into UTF-8 text by scanning a fixed table, and tells
 * which key codes count as keypad, arrow or fn keys. The table and the keypad test are separate
 * lists, so a key added to one may need adding to the other. No state is kept between calls.
 */
#include "platform/virtual/KeyCharacters.h"

#include "platform/KeyCodes.h"

#include <array>
#include <utility>

namespace varnok::platform::KeyCharacters {

namespace {

// The size of the code point picks the byte count, and each following byte carries six bits:
// 0xF702 becomes EF 9C 82. Surrogates and values past 0x10FFFF are not checked, so c must be a
// valid code point.
std::string utf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

struct KeyChars {
    std::int64_t code;
    char32_t plain;
    char32_t shifted;   // 0: as plain
};

// The first entry with a matching code wins, so a code should appear once. The 0xF7xx values lie
// in Unicode's private use area and stand for keys, not printable characters.
constexpr KeyChars kKeys[] = {
    {0, 'a', 'A'},  {1, 's', 'S'},  {2, 'd', 'D'},  {3, 'f', 'F'},  {4, 'h', 'H'},  {5, 'g', 'G'},
    {6, 'z', 'Z'},  {7, 'x', 'X'},  {8, 'c', 'C'},  {9, 'v', 'V'},  {11, 'b', 'B'}, {12, 'q', 'Q'},
    {13, 'w', 'W'}, {14, 'e', 'E'}, {15, 'r', 'R'}, {16, 'y', 'Y'}, {17, 't', 'T'}, {18, '1', '!'},
    {19, '2', '@'}, {20, '3', '#'}, {21, '4', '$'}, {22, '6', '^'}, {23, '5', '%'}, {24, '=', '+'},
    {25, '9', '('}, {26, '7', '&'}, {27, '-', '_'}, {28, '8', '*'}, {29, '0', ')'}, {30, ']', '}'},
    {31, 'o', 'O'}, {32, 'u', 'U'}, {33, '[', '{'}, {34, 'i', 'I'}, {35, 'p', 'P'}, {36, '\r', 0},
    {37, 'l', 'L'}, {38, 'j', 'J'}, {39, '\'', '"'}, {40, 'k', 'K'}, {41, ';', ':'}, {42, '\\', '|'},
    {43, ',', '<'}, {44, '/', '?'}, {45, 'n', 'N'}, {46, 'm', 'M'}, {47, '.', '>'}, {48, '\t', 0},
    {49, ' ', 0},   {50, '`', '~'}, {51, 0x7F, 0},  {53, 0x1B, 0},
    // keypad
    {65, '.', 0},   {67, '*', 0},   {69, '+', 0},   {71, 0xF739, 0}, {75, '/', 0},  {76, 0x03, 0},
    {78, '-', 0},   {81, '=', 0},   {82, '0', 0},   {83, '1', 0},    {84, '2', 0},  {85, '3', 0},
    {86, '4', 0},   {87, '5', 0},   {88, '6', 0},   {89, '7', 0},    {91, '8', 0},  {92, '9', 0},
    // arrows and navigation
    {123, 0xF702, 0}, {124, 0xF703, 0}, {125, 0xF701, 0}, {126, 0xF700, 0}, {115, 0xF729, 0},
    {119, 0xF72B, 0}, {116, 0xF72C, 0}, {121, 0xF72D, 0}, {117, 0xF728, 0}, {114, 0xF746, 0},
    // F1 to F20
    {122, 0xF704, 0}, {120, 0xF705, 0}, {99, 0xF706, 0}, {118, 0xF707, 0}, {96, 0xF708, 0},
    {97, 0xF709, 0},  {98, 0xF70A, 0},  {100, 0xF70B, 0}, {101, 0xF70C, 0}, {109, 0xF70D, 0},
    {103, 0xF70E, 0}, {111, 0xF70F, 0}, {105, 0xF710, 0}, {107, 0xF711, 0}, {113, 0xF712, 0},
    {106, 0xF713, 0}, {64, 0xF714, 0},  {79, 0xF715, 0},  {80, 0xF716, 0},  {90, 0xF717, 0},
    // JIS 英数 and かな report a space
    {102, ' ', 0}, {104, ' ', 0},
};

} // namespace

// With shift, key 18 gives "!", but 36 still gives a carriage return because its shifted field is
// 0.
std::string forKey(std::int64_t keyCode, bool shift) {
    for (const auto& k : kKeys)
        if (k.code == keyCode) return utf8(shift && k.shifted ? k.shifted : k.plain);
    return {};
}

// The range 81 to 89 stops short of 90, which the table lists among the function keys; 91 and 92
// are keypad digits again.
bool isKeypadOrArrow(std::int64_t c) {
    return c == 65 || c == 67 || c == 69 || c == 71 || c == 75 || c == 76 || c == 78 || (c >= 81 && c <= 89) ||
           c == 91 || c == 92 || (c >= 123 && c <= 126);
}

// The qualified name is needed: without it this function would call itself.
bool carriesFn(std::int64_t c) { return KeyCode::carriesFn(c); }

} // namespace varnok::platform::KeyCharacters
