#pragma once
// The textual forms the checks' details quote, as the platform prints values: texts inside a list
// or an optional in quotes (["a", "b"]), optionals as Optional(false) or nil, numbers as
// present/SelfTest.h writes them ([14.5, 14.5]). A type of the program prints through a
// `printed(const T&)` found beside it.

#include "base/Text.h"
#include "checks/SelfTest.h"

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {
struct KeyCombo;
// "KeyCombo(keyCode: 17, modifiers: 768)".
std::string printed(const KeyCombo& combo);
} // namespace varnok

namespace varnok::SelfTest {

// A text in quotes, with the quote, the backslash and the control characters escaped.
std::string quotedText(std::string_view text);

template <class T>
concept Printable = requires(const T& v) {
    { printed(v) } -> std::convertible_to<std::string>;
};

inline std::string describe(std::string_view text) { return quotedText(text); }
inline std::string describe(const std::string& text) { return quotedText(text); }
inline std::string describe(const char* text) { return quotedText(text); }
inline std::string describe(bool b) { return boolText(b); }
inline std::string describe(double v) { return number(v); }
template <std::integral T>
    requires(!std::same_as<T, bool>)
std::string describe(T v) { return std::to_string(v); }
template <Printable T>
std::string describe(const T& v) { return printed(v); }

template <class T>
std::string describe(const std::optional<T>& v);

template <class T>
std::string describe(const std::vector<T>& list) {
    std::string out = "[";
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i) out += ", ";
        if constexpr (std::same_as<T, bool>) out += boolText(list[i]);
        else out += describe(list[i]);
    }
    return out + "]";
}

template <class T>
std::string describe(const std::optional<T>& v) {
    if (!v) return "nil";
    return "Optional(" + describe(*v) + ")";
}

// The list form of texts: ["a", "b"].
inline std::string arrayText(const std::vector<std::string>& list) { return describe(list); }

} // namespace varnok::SelfTest
