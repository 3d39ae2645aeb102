#pragma once
// UUIDs as stored values: read in any case, written upper-case in canonical form.

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace varnok {

class Uuid {
public:
    Uuid() = default;                                   // the nil UUID
    static Uuid random();                               // version 4
    static std::optional<Uuid> parse(std::string_view text);
    std::string string() const;                         // "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"
    bool isNil() const;
    const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }
    explicit Uuid(const std::array<std::uint8_t, 16>& b) : bytes_(b) {}

    auto operator<=>(const Uuid&) const = default;

private:
    std::array<std::uint8_t, 16> bytes_{};
};

} // namespace varnok

template <>
struct std::hash<varnok::Uuid> {
    std::size_t operator()(const varnok::Uuid& u) const noexcept {
        std::size_t h = 0;
        for (auto b : u.bytes()) h = h * 131 + b;
        return h;
    }
};
