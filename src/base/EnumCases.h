#pragma once
// Enumerations named by their cases: a type joins by specialising EnumCases<E> with
// `static constexpr std::array<std::pair<E, std::string_view>, N> cases{...};`. Kept apart from the
// JSON readers so that a value header can name its cases without the cost of the JSON library.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace varnok {

template <class E>
struct EnumCases;

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires { EnumCases<E>::cases; };

template <NamedEnum E>
constexpr std::string_view caseName(E value) {
    for (const auto& [v, name] : EnumCases<E>::cases)
        if (v == value) return name;
    return {};
}

template <NamedEnum E>
constexpr std::optional<E> caseNamed(std::string_view name) {
    for (const auto& [v, n] : EnumCases<E>::cases)
        if (n == name) return v;
    return std::nullopt;
}

template <NamedEnum E>
constexpr auto allCases() {
    std::array<E, EnumCases<E>::cases.size()> out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = EnumCases<E>::cases[i].first;
    return out;
}

} // namespace varnok
