#pragma once
// Splits one fuzz input into the parts a target needs, at NUL bytes: "table\0key\0arg…".

#include <string>
#include <string_view>
#include <vector>

namespace varnok::fuzz {

inline std::vector<std::string> parts(std::string_view input, std::size_t atMost = 16) {
    std::vector<std::string> out;
    while (out.size() + 1 < atMost) {
        const auto nul = input.find('\0');
        if (nul == std::string_view::npos) break;
        out.emplace_back(input.substr(0, nul));
        input.remove_prefix(nul + 1);
    }
    out.emplace_back(input);
    return out;
}

} // namespace varnok::fuzz
